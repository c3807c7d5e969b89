// InputRecorder.h: writes the input a run receives as the lines of an input file
// (InputScript), each at the frame it arrived for, so that a run played once in a
// window can be played again. It is a door of its own (a PlatformEventSink) put in
// front of the view's: it writes what passes and hands everything on unchanged.
#ifndef ENGINE_PLATFORM_INPUTRECORDER_H
#define ENGINE_PLATFORM_INPUTRECORDER_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "platform/InputScript.h"
#include "platform/PlatformWindow.h"

class EAGLView;

class InputRecorder : public PlatformEventSink {
public:
    InputRecorder() = default;
    ~InputRecorder() override;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Creates (or empties) the file. False with the reason in error when it cannot be
    // written, or another run of the game records into it.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return m_file != nullptr; }
    const std::string& path() const { return m_path; }

    // The view whose door the events are handed on to (not retained: whoever opened it
    // keeps it while it is recorded); its scale turns touches into window pixels and
    // its window's size is noted when it changes. Null: events go nowhere.
    void forwardTo(EAGLView* view) { m_view = view; }

    // The frame of the run the input now arriving is for: the next one to be drawn.
    void setFrame(long frame) { m_frame = frame; }
    // That frame as the recording numbers it (see startOver).
    long frame() const { return toRecordingFrame(m_frame); }
    // The run's frame as the recording numbers it: the same until startOver.
    long toRecordingFrame(long frame) const { return frame - m_firstFrame + 1; }
    // The recording's frame of the last event written; 0 before the first.
    long lastEventFrame() const { return m_lastEventFrame; }

    // Starts the recording over at the current frame, which becomes its frame 1: the
    // file is emptied (the game started over, and a replay starts it afresh) and the
    // note, when not empty, is its first line. The pads connected are connected at its
    // first frame, and the release of what is held down now is left out of it, as its
    // press is. False with the reason when the file could not be emptied.
    bool startOver(const std::string& note, std::string& error);

    // Writes the event at the current frame. Each line reaches the file at once: a run
    // that is killed keeps what it recorded.
    void record(InputEvent event);
    // The game time frame advanced, in microseconds: its time line.
    void recordTime(long frame, std::int64_t micros);
    // The game time, in microseconds, of a frame drawn between the display link's
    // frames: that of the resize being recorded, whose line it completes.
    void recordFrameBetweenTicks(std::int64_t micros);
    // A comment line.
    void note(const std::string& text);

    // Closes the file; false with the reason when a line could not be written.
    bool close(std::string& error);

    // The door: what a recording writes of each event, then the view's own door.
    void onTouches(PlatformTouchPhase phase, int count, const int ids[], const float xs[],
                   const float ys[]) override;
    void onTextInput(const char* utf8) override;
    void onTextEditing(const char* utf8) override;
    void onKey(PlatformKey key) override;
    void onKeyboardKey(bool down, const char* name) override;
    void onMouseWheel(float dx, float dy, float x, float y) override;
    void onMouseButton(bool down, int button, float x, float y) override;
    void onMouseMove(float x, float y) override;
    void onGamepadConnected(int id, bool connected) override;
    void onGamepadButton(int id, bool down, const char* button) override;
    void onGamepadAxis(int id, const char* axis, float value) override;
    void onFocusChanged(bool focused) override;
    void onMinimisedChanged(bool minimised) override;
    void onResized(int width, int height) override;
    void onQuitRequested() override;

private:
    void write(const std::string& line);
    // A mouse event at (x, y) in window units, written in window pixels.
    void recordMouse(InputEvent::Action action, int button, float dx, float dy, float x, float y);
    void recordPad(InputEvent::Action action, int id, const char* name, float value);
    PlatformEventSink* next() const;

    // What the recording holds down or connected: touches, keys, mouse buttons, and
    // the pads with their buttons down.
    struct Held {
        std::set<int> touches;
        std::set<std::string> keys;
        std::set<int> buttons;
        std::map<int, std::set<std::string>> pads;
    };
    // Takes the event into m_held; false when it only ends what was held down before
    // the recording started over (m_before).
    bool track(const InputEvent& event);

    Held m_held;
    Held m_before;
    std::FILE* m_file = nullptr;
    std::string m_path;
    long m_frame = 1;
    long m_firstFrame = 1;  // the run's frame that is the recording's frame 1
    long m_lastEventFrame = 0;
    std::string m_writeError;
    EAGLView* m_view = nullptr;
    // A resize handed on to the view, written once the frame it draws has its time.
    bool m_resizePending = false;
    InputEvent m_resize;
};

#endif
