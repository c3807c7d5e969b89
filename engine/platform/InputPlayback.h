// InputPlayback.h: an input file played into a run. At the start of each frame the
// events written for it go through the window's door (PlatformEventSink) exactly as the
// window's own events do (the run holds them until its first scene has entered); its
// time lines give the game time of their frames; the file's screenshots are asked of the
// view for the frame about to be drawn and followed until their files are written, or not.
//
// The ways input comes into the engine, and who may use each:
//
//   way in                     enters through                        used by
//   -------------------------  ------------------------------------  ---------------------------
//   the window's own events    PlatformWindow::pollEvents into a     the run loop
//                              door (EAGLView::pollEvents)
//   an input file (--input)    InputPlayback::playFrame into a door  the run loop; tests
//   a recording (--record)     InputRecorder: a door in front of     the run loop; tests
//                              the view's; writes, then hands on
//   both a file and a window   TouchSources: a door for each, in     the run loop; tests
//                              front of the run's; keeps their
//                              touch ids apart
//   the view's door            EAGLView::eventSink()                 the three above only
//   the view's touch calls     EAGLView::touchesBegan..Cancelled     the view's door; tests
//   the GL view's touch calls  CCEGLView::handleTouches*             EAGLView; tests
//
// A new way in is one more PlatformEventSink (or a source that delivers into one). A new
// kind of event is one function in PlatformEventSink (PlatformWindow.h), its line in
// InputScript's table of line kinds, its case in InputPlayback::deliver and what
// InputRecorder writes of it.
#ifndef ENGINE_PLATFORM_INPUTPLAYBACK_H
#define ENGINE_PLATFORM_INPUTPLAYBACK_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputScript.h"
#include "platform/PlatformWindow.h"

class EAGLView;

class InputPlayback {
public:
    InputPlayback() = default;
    InputPlayback(const InputPlayback&) = delete;
    InputPlayback& operator=(const InputPlayback&) = delete;

    // Reads the input file (InputScript::load, InputScript::parse): false with
    // "name:LINE: what is wrong" in error, and nothing to play.
    bool load(const std::string& path, std::string& error);
    bool parse(const std::string& text, const std::string& name, std::string& error);
    const InputScript& script() const { return m_script; }

    // Plays, in their order, the events due by frame that are not played yet: each goes
    // into door (the view's, or a recording in front of it), and each screenshot is asked
    // of the view for the next frame it presents. While the view has no window, the
    // events due pass unplayed, as the window's own would. Time lines are no events:
    // frameMicros reads them.
    void playFrame(long frame, EAGLView& view, PlatformEventSink& door);
    // The two halves of playFrame, for a run that holds a frame's events until its
    // first scene has entered: the screenshots due by frame (asked before the frame is
    // drawn), and the events.
    void askScreenshots(long frame, EAGLView& view);
    void playEvents(long frame, EAGLView& view, PlatformEventSink& door);
    // The game time the file gives the frame, in microseconds; -1 when it gives none.
    // Frames are asked for in order.
    std::int64_t frameMicros(long frame);
    // Says once, when the file is a recording of a window of another size than the one
    // it plays in (width x height), that its touches land elsewhere.
    void sayWindowSize(int width, int height) const;
    // Whether events are left to play.
    bool hasEventsLeft() const { return m_played < m_script.events().size(); }

    // One event of a file through door, as the window delivers it: a touch from window
    // pixels to window units at scale. A screenshot or an expectation is no event of
    // the window: nothing.
    static void deliver(const InputEvent& event, PlatformEventSink& door, const WindowScale& scale);

    // After the run, which drew framesDrawn frames: logs the events that were not played
    // and each screenshot that was not written, naming its line. False when one was not.
    bool finish(long framesDrawn) const;

private:
    // A screenshot asked of the view; the view may outlive the playback, so what it is
    // told is kept apart.
    struct Shot {
        int line = 0;
        long frame = 0;
        std::string path;
        bool taken = false;
        std::string error;
    };

    InputScript m_script;
    std::size_t m_played = 0;
    std::size_t m_screenshotsAsked = 0;
    std::size_t m_timesRead = 0;
    std::vector<std::shared_ptr<Shot>> m_shots;
};

#endif
