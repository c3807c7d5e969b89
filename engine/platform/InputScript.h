// InputScript.h: input written down as text, one event a line: played into a run at
// given frames (an input file) or written while a window receives it (a recording).
//
//   10 touch down 0 160 284   # frame, touch id, x and y in window pixels (top left)
//   12 touch move 0 170 290
//   14 touch up 0 170 290
//   20 key back               # back, menu, backspace or return
//   21 key down left          # any key by name; a down while it is down is a repeat
//   22 key up left
//   23 mouse wheel 0 -1 160 284   # notches dx dy, at x y (window pixels)
//   24 mouse down 3 160 284   # button 2 (middle) or 3 (right), x, y
//   25 mouse up 3 160 284
//   26 mouse move 170 290     # with no button down
//   27 pad connect 0          # gamepad id
//   28 pad down 0 a           # a button by its standard name
//   29 pad up 0 a
//   30 pad axis 0 leftx -0.5  # an axis by its standard name, -1..1
//   31 pad disconnect 0
//   30 text hello world       # the rest of the line is typed
//   32 focus lost             # the window lost the keyboard's focus (the game pauses)
//   33 focus gained           # and has it again (the game goes on)
//   34 resize 600 400 0.004167   # the window became 600x400 (window units, as --size
//                             # gives them); it lays out and draws a frame at once,
//                             # which advanced the game time given (optional)
//   40 screenshot shot.png    # that frame, written as a PNG file
//   40 time 0.016667          # game time the frame advanced, in seconds (a recording
//                             # writes one a frame; a replay advances by it)
//   40 expect log Level 2     # checks of the run (InputExpectations): a log line by
//   40 expect no log Oops     #   then holds the text, or none does; no script error
//   40 expect no error        #   was logged; the frame matches a reference PNG, each
//   40 expect screenshot ref.png 2   # channel within the tolerance (default 0)
//
// The kinds of line are one table (kLineKinds in InputScript.cpp): what reads each and
// what writes it. Frames count from 1 as the run's frames do. `#` starts a comment; blank lines are
// skipped. In a text or a file name `\#` is a `#`, `\\` a backslash and `\s` a space
// (kept where spaces around it would be trimmed).
#ifndef ENGINE_PLATFORM_INPUTSCRIPT_H
#define ENGINE_PLATFORM_INPUTSCRIPT_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

#include "platform/PlatformWindow.h"

struct InputEvent {
    // Key: a keypad or typing key; KeyboardKey: any key by name.
    enum class Kind { Touch, Key, Text, Screenshot, KeyboardKey, Mouse, Pad, Expect, Time, Focus, Resize };
    Kind kind = Kind::Touch;
    // What a key, the mouse or a pad did.
    enum class Action { Down, Up, Wheel, Move, Connect, Disconnect, Axis };
    // What an expect line checks.
    enum class Check { Log, NoLog, NoError, Screenshot };
    Check check = Check::Log;
    long frame = 0;
    PlatformTouchPhase phase = PlatformTouchPhase::Began;
    Action action = Action::Down;
    // The touch's id; the mouse's button; the pad's id.
    int id = 0;
    // Window pixels, origin top left.
    float x = 0;
    float y = 0;
    PlatformKey key = PlatformKey::Back;
    // The wheel's notches.
    float dx = 0;
    float dy = 0;
    // A pad axis's value.
    float value = 0;
    // Focus: whether the window has the focus now.
    bool focused = false;
    // Resize: the window's new size in window units.
    int width = 0;
    int height = 0;
    // Resize: whether micros gives the game time of the frame the resize draws.
    bool timed = false;
    // The key's name; the pad's button or axis.
    std::string name;
    // The typed text (UTF-8), the screenshot's file name, the text an expect log line
    // looks for or the reference an expect screenshot line compares with.
    std::string text;
    // The game time the frame advanced, in microseconds (the game clock's unit); for a
    // resize, that of the frame it draws.
    std::int64_t micros = 0;
    // expect screenshot: the largest difference allowed in any channel of any pixel.
    int tolerance = 0;
    // Where the event was written: its line in the file.
    int line = 0;
};

class InputScript {
public:
    // The largest tolerance of an expect screenshot line: a channel's whole range.
    static constexpr int kMaxTolerance = 255;
    // The highest touch id (0 is the mouse, 1.. the fingers) and the largest coordinate
    // either way: a touch dragged out of the window goes on past its edges, and a
    // recording of it must play back.
    static constexpr int kMaxTouchId = 10;
    static constexpr float kMaxCoordinate = kPlatformMaxPointerOffset;
    // The most notches a wheel event turns either way.
    static constexpr float kMaxWheel = kPlatformMaxWheelNotches;
    // The largest side of a window a resize line gives, as --size takes.
    static constexpr int kMaxWindowSide = kPlatformWindowMaxSide;
    // What one file may hold, so that a file of any size (or a device that never ends)
    // is read in bounded memory: bytes in a line, events (screenshots and time lines
    // included; a recording at 60 frames a second writes about 216,000 time lines an
    // hour), the bytes of all its texts and file names together, and the game time of
    // one frame.
    static constexpr std::size_t kMaxLineBytes = 1 << 20;
    static constexpr std::size_t kMaxEvents = 1000000;
    static constexpr std::size_t kMaxTextBytes = 16 << 20;
    static constexpr std::int64_t kMaxFrameMicros = 3600LL * 1000000;

    // Reads the events of text that came from the file named name. False with error
    // "name:LINE: what is wrong" for the first line that is not an event, and for an
    // event that cannot be: a frame before the line above's, a touch, a key or a mouse
    // button that lifts without being down, a touch or a mouse button that goes down
    // twice, a pad connected twice, or used or disconnected while not connected, a pad
    // button let go while not down, a screenshot into a folder that does not exist, a
    // screenshot or a reference that is a FIFO (the run would wait at it), a
    // second time line for a frame, more than a file may hold.
    bool parse(const std::string& text, const std::string& name, std::string& error);
    // The same, read from the stream a line at a time: it stops at the first mistake.
    bool parse(std::istream& in, const std::string& name, std::string& error);
    // parse of the file's contents; the file is named by path. Only a regular file is
    // read: a FIFO, a device or a socket is refused at once, as it could block or never
    // end.
    bool load(const std::string& path, std::string& error);
    // What a file that is not regular is, as a message names it: "a FIFO", "a device"...
    static std::string specialFileKind(const std::filesystem::file_status& status);
    // Whether a line gives a frame's game time.
    bool hasTimes() const { return m_hasTimes; }
    // The window size a recording names in its first comment ("# input recorded in a
    // 480x720 window..."), in *width and *height; false when the file names none.
    bool recordedWindow(int* width, int* height) const {
        *width = m_recordedWidth;
        *height = m_recordedHeight;
        return m_recordedWidth > 0;
    }

    const std::string& name() const { return m_name; }
    const std::vector<InputEvent>& events() const { return m_events; }
    // The expect lines, in their order: checks, not played as events.
    const std::vector<InputEvent>& expectations() const { return m_expectations; }

    // The line that reads back as the event (its line number aside).
    static std::string format(const InputEvent& event);
    // The text or file name as a line holds it: escaped where it has to be.
    static std::string escape(const std::string& text);

private:
    std::string m_name;
    std::vector<InputEvent> m_events;
    bool m_hasTimes = false;
    std::vector<InputEvent> m_expectations;
    int m_recordedWidth = 0;
    int m_recordedHeight = 0;
};

#endif
