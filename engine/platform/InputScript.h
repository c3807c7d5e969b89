// InputScript.h: input written down as text, one event a line: played into a run at
// given frames (an input file) or written while a window receives it (a recording).
//
//   10 touch down 0 160 284   # frame, touch id, x and y in window pixels (top left)
//   12 touch move 0 170 290
//   14 touch up 0 170 290
//   20 key back               # back, menu, backspace or return
//   30 text hello world       # the rest of the line is typed
//   40 screenshot shot.png    # that frame, written as a PNG file
//
// The kinds of line are one table (kLineKinds in InputScript.cpp): what reads each and
// what writes it. Frames count from 1 as the run's frames do. `#` starts a comment; blank lines are
// skipped. In a text or a file name `\#` is a `#`, `\\` a backslash and `\s` a space
// (kept where spaces around it would be trimmed).
#ifndef ENGINE_PLATFORM_INPUTSCRIPT_H
#define ENGINE_PLATFORM_INPUTSCRIPT_H

#include <string>
#include <vector>

#include "platform/PlatformWindow.h"

struct InputEvent {
    enum class Kind { Touch, Key, Text, Screenshot };
    Kind kind = Kind::Touch;
    long frame = 0;
    PlatformTouchPhase phase = PlatformTouchPhase::Began;
    int id = 0;
    // Window pixels, origin top left.
    float x = 0;
    float y = 0;
    PlatformKey key = PlatformKey::Back;
    // The typed text (UTF-8), or the screenshot's file name.
    std::string text;
    // Where the event was written: its line in the file.
    int line = 0;
};

class InputScript {
public:
    // The highest touch id (0 is the mouse, 1.. the fingers) and the largest coordinate
    // either way: a touch dragged out of the window goes on past its edges, and a
    // recording of it must play back.
    static constexpr int kMaxTouchId = 10;
    static constexpr float kMaxCoordinate = 16384;

    // Reads the events of text that came from the file named name. False with error
    // "name:LINE: what is wrong" for the first line that is not an event, and for an
    // event that cannot be: a frame before the line above's, a touch that moves or
    // lifts without being down or goes down twice, a screenshot into a folder that does
    // not exist.
    bool parse(const std::string& text, const std::string& name, std::string& error);
    // parse of the file's contents; the file is named by path.
    bool load(const std::string& path, std::string& error);

    const std::string& name() const { return m_name; }
    const std::vector<InputEvent>& events() const { return m_events; }

    // The line that reads back as the event (its line number aside).
    static std::string format(const InputEvent& event);
    // The text or file name as a line holds it: escaped where it has to be.
    static std::string escape(const std::string& text);

private:
    std::string m_name;
    std::vector<InputEvent> m_events;
};

#endif
