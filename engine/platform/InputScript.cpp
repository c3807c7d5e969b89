// InputScript.cpp: reading and writing input events as lines of text.
#include "platform/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "input/CCGamepadDispatcher.h"
#include "input/CCKeyboardDispatcher.h"
#include "platform/InputExpectations.h"

#include "support/ccFileSystem.h"
#include "support/ccNumberText.h"
#include "support/ccUtf8Check.h"

namespace {

// Turns lines of the form FRAME EVENT FIELDS into InputEvents and back. InputScript::parse takes
// the stream line by line, strips comments and gives each remaining line to a LineReader, which
// finds the reader for its event word in kLineKinds; format finds the writer in the same table by
// the event's kind. Rules that span lines, such as frame order, one time per frame and what is
// down or connected, are kept by parse and HeldDown. A failure travels as false with a message
// naming file and line, and the first one empties the event lists.
const char* const kPhases = "down, move, up or cancel";
const char* const kKeys = "back, menu, backspace, return, or down or up and a key name";
const char* const kMouseActions = "wheel, down, up or move";
const char* const kPadActions = "connect, disconnect, down, up or axis";
const char* const kFocusWords = "gained or lost";
const char* const kChecks = "log TEXT, no log TEXT, no error or screenshot FILE.png [TOLERANCE]";

// The words a line uses for a value, and back.
template <class T>
struct Named {
    T value;
    const char* name;
};
const Named<PlatformTouchPhase> kPhaseNames[] = {{PlatformTouchPhase::Began, "down"},
                                                 {PlatformTouchPhase::Moved, "move"},
                                                 {PlatformTouchPhase::Ended, "up"},
                                                 {PlatformTouchPhase::Cancelled, "cancel"}};
// The words that may stand alone after key. readKey looks for down and up first, so neither could
// be used as a name here.
const Named<PlatformKey> kKeyNames[] = {{PlatformKey::Back, "back"},
                                        {PlatformKey::Menu, "menu"},
                                        {PlatformKey::Backspace, "backspace"},
                                        {PlatformKey::Return, "return"}};

const Named<bool> kFocusNames[] = {{true, "gained"}, {false, "lost"}};

using Action = InputEvent::Action;
const Named<Action> kMouseActionNames[] = {
    {Action::Wheel, "wheel"}, {Action::Down, "down"}, {Action::Up, "up"}, {Action::Move, "move"}};
const Named<Action> kPadActionNames[] = {{Action::Connect, "connect"}, {Action::Disconnect, "disconnect"},
                                         {Action::Down, "down"},       {Action::Up, "up"},
                                         {Action::Axis, "axis"}};

// The match is exact, case included. On a miss value keeps what it held.
template <class T, size_t N>
bool valueNamed(const Named<T> (&table)[N], const std::string& name, T& value) {
    for (const Named<T>& entry : table) {
        if (name == entry.name) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

// The way back from valueNamed. A value the table lacks, such as a pad's Connect looked up among
// the mouse actions, gives empty text.
template <class T, size_t N>
const char* nameOf(const Named<T> (&table)[N], T value) {
    for (const Named<T>& entry : table) {
        if (entry.value == value) return entry.name;
    }
    return "";
}

// Only blanks and tabs part fields, whatever the locale. A carriage return or a no-break space
// stays inside its field and shows up in the error message.
bool isSpace(char c) { return c == ' ' || c == '\t'; }

// A field of a line as a message quotes it. The words and numbers of a line are
// ASCII: any other byte (a control character, a byte of binary data, a
// no-break space pasted between two words) is written out as \xNN, so that
// the message shows why the field is wrong and reaches its end; a long field
// is cut.
std::string shown(const std::string& field) {
    // Counts bytes of the field, not of the message: 40 unprintable bytes become 160 characters
    // before the dots.
    const size_t kLongest = 40;
    std::string out;
    for (size_t i = 0; i < field.size() && i < kLongest; ++i) {
        // Unsigned, so that a byte such as 0xC3 prints as \xC3 and not as a sign-extended negative
        // number.
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c < 0x20 || c >= 0x7F) {
            // Room for the backslash, the x, two digits and the closing zero.
            char hex[5];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (field.size() > kLongest) out += "...";
    return out;
}

// The line up to its comment: a `#` that no backslash escapes.
std::string withoutComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            // Steps over the escaped character, so two backslashes before a # are one escaped
            // backslash and the # does start a comment. A lone backslash at the end is kept for
            // restOfLine to refuse.
            ++i;
        } else if (line[i] == '#') {
            return line.substr(0, i);
        }
    }
    return line;
}

// The next field of the line from at, moving at past it; empty at the end.
std::string nextField(const std::string& line, size_t& at) {
    while (at < line.size() && isSpace(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !isSpace(line[at])) ++at;
    // Leaves at on the blank after the field: from 0 in "12 touch" it returns "12" and stops at 2.
    // Once the line is used up it keeps returning empty text, which the readers use to notice
    // missing fields.
    return line.substr(start, at - start);
}

// The rest of the line from at, trimmed, with its escapes undone.
bool restOfLine(const std::string& line, size_t at, std::string& out, std::string& why) {
    // Trimming comes before the escapes are undone, so a blank written as \s at either end
    // survives: "  \shi  " gives " hi".
    size_t end = line.size();
    while (at < end && isSpace(line[at])) ++at;
    while (end > at && isSpace(line[end - 1])) --end;
    out.clear();
    for (size_t i = at; i < end; ++i) {
        if (line[i] != '\\') {
            out += line[i];
            continue;
        }
        const char next = i + 1 < end ? line[i + 1] : '\0';
        if (next == '\\' || next == '#') {
            out += next;
            ++i;
        } else if (next == 's') {
            out += ' ';
            ++i;
        } else {
            why = std::string("unknown escape '\\") + (next == '\0' ? std::string() : shown(std::string(1, next))) +
                  "' (\\\\, \\# and \\s are known)";
            return false;
        }
    }
    return true;
}

bool hasControl(const std::string& text) {
    for (const char c : text) {
        // Unsigned, so the bytes of UTF-8 letters, 0x80 and up, do not count as control
        // characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return true;
    }
    return false;
}

// A whole number written in digits alone, within [low, high].
bool parseWhole(const std::string& field, long low, long high, long& value) {
    // Eighteen digits stay below the largest 64-bit value, so strtol cannot overflow a 64-bit
    // long. Since signs are refused too, -1 and +5 fail while 007 reads as 7.
    if (field.empty() || field.size() > 18) return false;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
    }
    value = std::strtol(field.c_str(), nullptr, 10);
    // value is set even when it is out of range, so callers read into a local and copy it after a
    // true result.
    return value >= low && value <= high;
}

// A decimal number (an exponent allowed), finite. One too small for a double
// (1e-320: strtod says ERANGE and gives 0 or a denormal) is a number all the
// same, and reads as the float it rounds to, 0.
bool parseNumber(const std::string& field, float& value) {
    if (field.empty()) return false;
    for (const char c : field) {
        // Keeps out the other spellings a C number reader takes, such as inf, nan and hexadecimal.
        if (std::strchr("0123456789.eE+-", c) == nullptr) return false;
    }
    char* end = nullptr;
    errno = 0;
    const double number = ccReadReal(field.c_str(), &end);
    // ERANGE stands for too large as well as too small, and the size of the result tells them
    // apart: 1e400 comes back huge and is refused, 1e-320 comes back near 0 and is kept.
    const bool overflow = errno == ERANGE && std::fabs(number) > 1.0;
    // The whole field must have been used: "1.2.3" has only allowed characters but stops after
    // "1.2".
    if (end != field.c_str() + field.size() || overflow || !std::isfinite(number)) return false;
    value = static_cast<float>(number);
    return true;
}

// Seconds written as digits with at most six decimals, as whole microseconds.
bool parseMicros(const std::string& field, std::int64_t& micros) {
    const size_t point = field.find('.');
    // Without a point find gives npos, and substr then takes the whole field.
    const std::string whole = field.substr(0, point);
    const std::string part = point == std::string::npos ? "" : field.substr(point + 1);
    // Nine digits of seconds times 1000000 stay near 10^15, well inside 64 bits. Digits are needed
    // on both sides of a point: ".5" and "1." are refused.
    if (whole.empty() || whole.size() > 9 || part.size() > 6) return false;
    if (point != std::string::npos && part.empty()) return false;
    for (const std::string* digits : {&whole, &part}) {
        for (const char c : *digits) {
            if (c < '0' || c > '9') return false;
        }
    }
    micros = std::strtoll(whole.c_str(), nullptr, 10) * 1000000;
    // The decimals are padded to six digits and read as a whole number, so nothing is rounded:
    // "0.5" becomes 500000 and "0.016667" becomes 16667.
    if (!part.empty()) micros += std::strtoll((part + std::string(6 - part.size(), '0')).c_str(), nullptr, 10);
    return true;
}

std::string numberText(float value) {
    // Very large or small values come out with an exponent, which parseNumber accepts.
    char text[32];
    // Nine significant digits read back as the same float. Written with a point
    // whatever the C locale says (a script may set one that writes a comma).
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof(text), static_cast<double>(value), std::chars_format::general, 9);
    // Should to_chars fail, the text is empty.
    return std::string(text, result.ec == std::errc() ? result.ptr : text);
}

// Why a file cannot be written into its folder: empty when it can.
std::string folderProblem(const std::string& file) {
    std::string folder;
    std::string reason;
    // Asked while the file is being read, so a bad folder is reported with its line before any
    // frame is played.
    switch (ccCheckOutputFolder(file, &folder, &reason)) {
        case ccOutputFolder::kMissing: return "its folder " + folder + " does not exist";
        case ccOutputFolder::kNotAFolder: return folder + " is not a folder";
        case ccOutputFolder::kUnreachable: return "its folder " + folder + " cannot be reached: " + reason;
        case ccOutputFolder::kUsable: break;
    }
    return "";
}

// Why the run would wait for ever at the file, written or read at its frame: opening
// a FIFO waits for the program at its other end. Empty when it would not.
std::string waitingFileProblem(const std::string& file) {
    std::error_code ec;
    // The error_code overload does not throw. A file that does not exist yet is no FIFO and
    // passes, while a link is followed to what it points at.
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (!std::filesystem::is_fifo(status)) return "";
    return "it is " + InputScript::specialFileKind(status) + ": the run would wait at it for another program";
}

// Reads a single line. It keeps references to the file name and the line, so both must outlive it.
// The readers share one position, at, which each field read moves on, and they end with readEnd or
// take the rest of the line as text.
class LineReader {
public:
    LineReader(const std::string& name, int number, const std::string& line)
        : m_name(name), m_number(number), m_line(line) {}

    // Returns false so that a reader can report and leave in one statement. The message has the
    // form NAME:LINE: WHY, and a message that is not empty also serves parse as the sign of
    // failure.
    bool fail(const std::string& why) {
        m_error = m_name + ":" + std::to_string(m_number) + ": " + why;
        return false;
    }
    const std::string& error() const { return m_error; }

    // The line's event; false (with the error) when the line is not one.
    bool read(InputEvent& event);

    // The rest of the line, as text to type or a file name to write.
    bool readRest(InputEvent& event, size_t& at, const std::string& kind) {
        // Serves both text and screenshot lines and tells them apart by event.kind, which read()
        // must have set already.
        const bool typed = event.kind == InputEvent::Kind::Text;
        if (!readText(at, kind, typed ? "text needs the text to type" : "screenshot needs a file name", event.text)) {
            return false;
        }
        if (event.kind == InputEvent::Kind::Screenshot) {
            std::string problem = folderProblem(event.text);
            if (problem.empty()) problem = waitingFileProblem(event.text);
            if (!problem.empty()) return fail("screenshot " + event.text + ": " + problem);
        }
        return true;
    }

    // expect log TEXT, expect no log TEXT, expect no error, expect screenshot FILE.png
    // [TOLERANCE].
    bool readExpect(InputEvent& event, size_t& at, const std::string&) {
        // The words are taken one at a time: after "no" a second word decides between a text that
        // must not be logged and no error at all.
        const std::string what = nextField(m_line, at);
        if (what == "log") {
            event.check = InputEvent::Check::Log;
            return readText(at, "expect log", "expect log needs the text to look for", event.text);
        }
        if (what == "no") {
            const std::string next = nextField(m_line, at);
            if (next == "log") {
                event.check = InputEvent::Check::NoLog;
                return readText(at, "expect no log", "expect no log needs the text to look for", event.text);
            }
            if (next == "error") {
                event.check = InputEvent::Check::NoError;
                return readEnd(at, "expect no error");
            }
            return fail(next.empty() ? std::string("expect no needs log TEXT or error")
                                     : "unknown expectation 'no " + shown(next) + "' (" + kChecks + ")");
        }
        if (what == "screenshot") {
            event.check = InputEvent::Check::Screenshot;
            return readReference(event, at);
        }
        return fail(what.empty() ? std::string("expect needs what to expect (") + kChecks + ")"
                                 : "unknown expectation '" + shown(what) + "' (" + kChecks + ")");
    }

    bool readTouch(InputEvent& event, size_t& at, const std::string&) {
        std::string phase;
        if (!readNamed(at, kPhaseNames, "touch needs a phase", "touch phase", kPhases, phase, event.phase)) return false;
        const std::string id = nextField(m_line, at);
        const std::string x = nextField(m_line, at);
        const std::string y = nextField(m_line, at);
        // Testing the last field covers all three: a missing id or x leaves nothing for y either.
        if (y.empty()) return fail("touch " + phase + " needs a touch id, x and y");
        long idValue = 0;
        // Read into a long first; the range check is what makes the cast to int below lose
        // nothing.
        if (!parseWhole(id, 0, InputScript::kMaxTouchId, idValue)) {
            return fail("touch id '" + shown(id) + "' is not 0.." + std::to_string(InputScript::kMaxTouchId) +
                        " (0 is the mouse, 1.." + std::to_string(InputScript::kMaxTouchId) + " fingers)");
        }
        event.id = static_cast<int>(idValue);
        const std::string* fields[] = {&x, &y};
        float* values[] = {&event.x, &event.y};
        const char* names[] = {"x", "y"};
        for (int i = 0; i < 2; ++i) {
            if (!parseNumber(*fields[i], *values[i])) {
                return fail(std::string(names[i]) + " '" + shown(*fields[i]) + "' is not a number");
            }
            // Looked at only after the field proved to be a number, so the message can say which
            // of the two is wrong.
            if (std::fabs(*values[i]) > InputScript::kMaxCoordinate) {
                return fail(std::string(names[i]) + " " + shown(*fields[i]) + " is outside -" +
                            numberText(InputScript::kMaxCoordinate) + ".." + numberText(InputScript::kMaxCoordinate) +
                            " (window pixels from the top left)");
            }
        }
        return readEnd(at, "touch " + phase + " " + id + " " + x + " " + y);
    }

    // Seconds in digits, with at most six decimals: whole microseconds, as the game clock
    // counts, so that a replay advances it by exactly what the recorded run did.
    bool readTime(InputEvent& event, size_t& at, const std::string&) {
        const std::string seconds = nextField(m_line, at);
        if (seconds.empty()) return fail("time needs the seconds the frame advanced, for example 0.016667");
        // The limit is compared only when parseMicros succeeded. It is the one the recorder cuts
        // its time lines to, so a cut line still loads.
        if (!parseMicros(seconds, event.micros) || event.micros > InputScript::kMaxFrameMicros) {
            return fail("time '" + shown(seconds) + "' is not seconds 0.." +
                        std::to_string(InputScript::kMaxFrameMicros / 1000000) +
                        " with at most six decimals (for example 0.016667)");
        }
        return readEnd(at, "time " + seconds);
    }

    bool readKey(InputEvent& event, size_t& at, const std::string&) {
        // Looks ahead with a copy of the position: when the word is not down or up, at has not
        // moved and readNamed reads the same word again.
        size_t after = at;
        const std::string action = nextField(m_line, after);
        if (action == "down" || action == "up") {
            at = after;
            // read() found the first key entry of kLineKinds and set Kind::Key; a line with down
            // or up is changed to the keyboard kind here, which format then writes back in the
            // same form.
            event.kind = InputEvent::Kind::KeyboardKey;
            event.action = action == "down" ? Action::Down : Action::Up;
            event.name = nextField(m_line, at);
            if (event.name.empty()) return fail("key " + action + " needs a key name (a, left, space, f5, lshift, ...)");
            if (!CCKeyboardDispatcher::isKeyName(event.name)) {
                return fail("unknown key name '" + shown(event.name) +
                            "' (lower case, as docs/script-api.md lists them: a, left, space, f5, lshift, ...)");
            }
            return readEnd(at, "key " + action + " " + event.name);
        }
        std::string key;
        if (!readNamed(at, kKeyNames, "key needs a key", "key", kKeys, key, event.key)) return false;
        return readEnd(at, "key " + key);
    }

    // gained or lost: the window's focus, which pauses and resumes the game.
    bool readFocus(InputEvent& event, size_t& at, const std::string&) {
        std::string word;
        if (!readNamed(at, kFocusNames, "focus needs what it did", "focus change", kFocusWords, word,
                       event.focused)) {
            return false;
        }
        return readEnd(at, "focus " + word);
    }

    // W H [SECONDS]: the window's new size, and the game time of the frame it drew.
    bool readResize(InputEvent& event, size_t& at, const std::string&) {
        const std::string width = nextField(m_line, at);
        const std::string height = nextField(m_line, at);
        // As for a touch, an empty last field is enough to show that one is missing.
        if (height.empty()) return fail("resize needs the window's width and height, for example 600 400");
        const std::string* fields[] = {&width, &height};
        int* values[] = {&event.width, &event.height};
        const char* names[] = {"width", "height"};
        for (int i = 0; i < 2; ++i) {
            long value = 0;
            if (!parseWhole(*fields[i], 1, InputScript::kMaxWindowSide, value)) {
                return fail(std::string("resize ") + names[i] + " '" + shown(*fields[i]) + "' is not 1.." +
                            std::to_string(InputScript::kMaxWindowSide));
            }
            *values[i] = static_cast<int>(value);
        }
        std::string read = "resize " + width + " " + height;
        const std::string seconds = nextField(m_line, at);
        // Whether a time was given is kept apart from its value: "600 400 0" is timed with 0
        // micros, "600 400" is not timed.
        event.timed = !seconds.empty();
        if (event.timed) {
            if (!parseMicros(seconds, event.micros) || event.micros > InputScript::kMaxFrameMicros) {
                return fail("resize time '" + shown(seconds) + "' is not seconds 0.." +
                            std::to_string(InputScript::kMaxFrameMicros / 1000000) +
                            " with at most six decimals (for example 0.016667)");
            }
            read += " " + seconds;
        }
        return readEnd(at, read);
    }

    bool readMouse(InputEvent& event, size_t& at, const std::string&) {
        std::string action;
        if (!readNamed(at, kMouseActionNames, "mouse needs an action", "mouse action", kMouseActions, action,
                       event.action)) {
            return false;
        }
        std::string read = "mouse " + action;
        // The fields depend on the action: a wheel has dx and dy, a button its number, a move
        // neither. All of them end with x and y, read once below.
        if (event.action == Action::Wheel) {
            const std::string dx = nextField(m_line, at);
            const std::string dy = nextField(m_line, at);
            if (!readNumber(dx, "dx", InputScript::kMaxWheel, "notches", event.dx) ||
                !readNumber(dy, "dy", InputScript::kMaxWheel, "notches", event.dy)) {
                return false;
            }
            read += " " + dx + " " + dy;
        } else if (event.action != Action::Move) {
            const std::string button = nextField(m_line, at);
            long number = 0;
            // An empty field fails as well, so a missing button gets the same message.
            if (!parseWhole(button, 2, 3, number)) {
                return fail("mouse button '" + shown(button) + "' is not 2 or 3 (the middle and right buttons; the "
                            "first is touch 0)");
            }
            event.id = static_cast<int>(number);
            read += " " + button;
        }
        const std::string x = nextField(m_line, at);
        const std::string y = nextField(m_line, at);
        // The || stops at the first bad field, so the message is about x when both are wrong.
        if (!readNumber(x, "x", InputScript::kMaxCoordinate, "window pixels from the top left", event.x) ||
            !readNumber(y, "y", InputScript::kMaxCoordinate, "window pixels from the top left", event.y)) {
            return false;
        }
        return readEnd(at, read + " " + x + " " + y);
    }

    bool readPad(InputEvent& event, size_t& at, const std::string&) {
        std::string action;
        if (!readNamed(at, kPadActionNames, "pad needs an action", "pad action", kPadActions, action, event.action)) {
            return false;
        }
        const std::string id = nextField(m_line, at);
        long number = 0;
        if (!parseWhole(id, 0, CCGamepadDispatcher::kMaxPadId, number)) {
            return fail("pad id '" + shown(id) + "' is not 0.." + std::to_string(CCGamepadDispatcher::kMaxPadId));
        }
        event.id = static_cast<int>(number);
        std::string read = "pad " + action + " " + id;
        // Connect and disconnect end after the id; only an axis goes on to read a value after the
        // name.
        if (event.action == Action::Down || event.action == Action::Up || event.action == Action::Axis) {
            const bool axis = event.action == Action::Axis;
            event.name = nextField(m_line, at);
            if (event.name.empty()) return fail("pad " + action + " needs " + (axis ? "an axis" : "a button"));
            // The two name tables are kept apart, so an axis name is refused for down or up and a
            // button name for axis.
            if (axis ? !CCGamepadDispatcher::isAxisName(event.name) : !CCGamepadDispatcher::isButtonName(event.name)) {
                return fail(std::string("unknown pad ") + (axis ? "axis" : "button") + " '" + shown(event.name) +
                            "' (" + (axis ? "leftx, lefty, rightx, righty, lefttrigger, righttrigger"
                                          : "a, b, x, y, start, back, dpup, leftshoulder, ...") +
                            ")");
            }
            read += " " + event.name;
            if (axis) {
                const std::string value = nextField(m_line, at);
                if (!readNumber(value, "axis value", 1, "-1..1", event.value)) return false;
                read += " " + value;
            }
        }
        return readEnd(at, read);
    }

private:
    // The rest of the line, unescaped: a text that is not empty (else the missing
    // message), UTF-8, without control characters.
    bool readText(size_t& at, const std::string& kind, const char* missing, std::string& text) {
        std::string why;
        if (!restOfLine(m_line, at, text, why)) return fail(kind + ": " + why);
        // Tested after unescaping: a line with no text is refused, while "\s" is a single blank
        // and passes.
        if (text.empty()) return fail(missing);
        // UTF-8 is checked before control characters, and the message quotes the text through
        // shown() so that broken bytes can be seen.
        if (!ccIsUtf8(text)) return fail(kind + " '" + shown(text) + "' is not valid UTF-8");
        if (hasControl(text)) {
            return fail(kind + " holds a control character (Backspace and Return are keys: key backspace, "
                               "key return)");
        }
        return true;
    }

    // A number of the line within -limit..limit (what: its name; unit: what it counts).
    bool readNumber(const std::string& field, const char* what, float limit, const char* unit, float& value) {
        if (field.empty()) return fail(std::string(what) + " is missing");
        if (!parseNumber(field, value)) return fail(std::string(what) + " '" + shown(field) + "' is not a number");
        // The limit itself is allowed, on both sides: an axis value of 1 or -1 passes.
        if (std::fabs(value) > limit) {
            return fail(std::string(what) + " " + shown(field) + " is outside -" + numberText(limit) + ".." +
                        numberText(limit) + " (" + unit + ")");
        }
        return true;
    }

    // FILE.png [TOLERANCE]: one field (a space in it is \s), then a whole number.
    bool readReference(InputEvent& event, size_t& at) {
        const std::string file = nextField(m_line, at);
        if (file.empty()) return fail("expect screenshot needs a reference FILE.png");
        std::string why;
        // Fields end at a blank, so the name is cut out first and its escapes are undone
        // afterwards: "shots/a\sb.png" becomes "shots/a b.png".
        if (!restOfLine(file, 0, event.text, why)) return fail("expect screenshot: " + why);
        if (!ccIsUtf8(event.text) || hasControl(event.text)) {
            return fail("expect screenshot '" + shown(event.text) + "' is not a usable file name");
        }
        const std::string suffix = ".png";
        // The length test comes first, as the subtraction after it would wrap around for a shorter
        // name. It also refuses a bare ".png". The ending must be in lower case.
        if (event.text.size() <= suffix.size() ||
            event.text.compare(event.text.size() - suffix.size(), suffix.size(), suffix) != 0) {
            return fail("expect screenshot '" + shown(event.text) + "' is not a FILE.png name");
        }
        std::string problem = folderProblem(event.text);
        if (problem.empty()) problem = waitingFileProblem(event.text);
        if (!problem.empty()) return fail("expect screenshot " + event.text + ": " + problem);
        // A frame that differs has its difference written there.
        const std::string difference = InputExpectations::differencePath(event.text);
        if (const std::string waits = waitingFileProblem(difference); !waits.empty()) {
            return fail("expect screenshot " + event.text + ": " + difference +
                        ", where a difference from it is written, is no file to write: " + waits);
        }
        const std::string tolerance = nextField(m_line, at);
        // Set even when the field is left out; the writer in turn omits a tolerance of 0, so both
        // forms mean the same.
        event.tolerance = 0;
        if (!tolerance.empty()) {
            long value = 0;
            if (!parseWhole(tolerance, 0, InputScript::kMaxTolerance, value)) {
                return fail("tolerance '" + shown(tolerance) + "' is not 0.." +
                            std::to_string(InputScript::kMaxTolerance) +
                            " (the largest difference allowed in a colour channel)");
            }
            event.tolerance = static_cast<int>(value);
        }
        return readEnd(at, "expect screenshot " + file + (tolerance.empty() ? "" : " " + tolerance));
    }

    // The next field as one of the table's names. The error says that the event needs
    // one (missing), or that the field is an unknown one (what), with the names (list).
    template <class T, size_t N>
    bool readNamed(size_t& at, const Named<T> (&table)[N], const char* missing, const char* what,
                   const char* list, std::string& name, T& value) {
        // The word goes back to the caller as it was written, for use in later messages.
        name = nextField(m_line, at);
        if (valueNamed(table, name, value)) return true;
        return fail(name.empty() ? std::string(missing) + " (" + list + ")"
                                 : std::string("unknown ") + what + " '" + shown(name) + "' (" + list + ")");
    }

    // Nothing may follow the fields read.
    bool readEnd(size_t& at, const std::string& read) {
        const std::string extra = nextField(m_line, at);
        // With nothing left the || gives true at once; otherwise fail() sets the message and gives
        // false.
        return extra.empty() || fail("unexpected '" + shown(extra) + "' after " + read);
    }

    // References, not copies: they stay valid because parse declares the line before the reader in
    // the same pass of its loop.
    const std::string& m_name;
    int m_number;
    const std::string& m_line;
    std::string m_error;
};

// The fields go out in the order readTouch takes them. The writers give only what follows the
// event word; format puts the frame and the word in front.
std::string writeTouch(const InputEvent& event) {
    return std::string(nameOf(kPhaseNames, event.phase)) + " " + std::to_string(event.id) + " " +
           numberText(event.x) + " " + numberText(event.y);
}

std::string writeKey(const InputEvent& event) { return nameOf(kKeyNames, event.key); }

std::string writeRest(const InputEvent& event) { return InputScript::escape(event.text); }

std::string writeKeyboardKey(const InputEvent& event) {
    // Any action other than Down is written as up.
    return std::string(event.action == Action::Down ? "down " : "up ") + event.name;
}

std::string writeMouse(const InputEvent& event) {
    std::string line = nameOf(kMouseActionNames, event.action);
    // The same split by action as in readMouse. A wheel or a move leaves out event.id, since a
    // number there would be read as a coordinate.
    if (event.action == Action::Wheel) line += " " + numberText(event.dx) + " " + numberText(event.dy);
    if (event.action == Action::Down || event.action == Action::Up) line += " " + std::to_string(event.id);
    return line + " " + numberText(event.x) + " " + numberText(event.y);
}

std::string writePad(const InputEvent& event) {
    std::string line = std::string(nameOf(kPadActionNames, event.action)) + " " + std::to_string(event.id);
    if (event.action == Action::Down || event.action == Action::Up || event.action == Action::Axis) {
        line += " " + event.name;
    }
    // The value follows the name, and only an axis has one; a value set on a button event is not
    // written.
    if (event.action == Action::Axis) line += " " + numberText(event.value);
    return line;
}

std::string writeFocus(const InputEvent& event) { return nameOf(kFocusNames, event.focused); }

std::string writeTime(const InputEvent& event) {
    char text[32];
    // The six-digit padding keeps the decimals in place: 16667 micros is "0.016667", where without
    // it "0.16667" would read back ten times as long. The value must not be negative, which the
    // recorder sees to by clamping it first.
    std::snprintf(text, sizeof(text), "%lld.%06lld", static_cast<long long>(event.micros / 1000000),
                  static_cast<long long>(event.micros % 1000000));
    return text;
}

std::string writeResize(const InputEvent& event) {
    std::string line = std::to_string(event.width) + " " + std::to_string(event.height);
    // Reuses the digits of a time line, so both forms of time are read back by parseMicros.
    if (event.timed) line += " " + writeTime(event);
    return line;
}

std::string writeExpect(const InputEvent& event) {
    switch (event.check) {
        case InputEvent::Check::Log: return "log " + InputScript::escape(event.text);
        case InputEvent::Check::NoLog: return "no log " + InputScript::escape(event.text);
        case InputEvent::Check::NoError: return "no error";
        // Leaves the switch for the longer form below, which has to treat the file name as one
        // field.
        case InputEvent::Check::Screenshot: break;
    }
    // The file name is one field, the tolerance follows it: every space is escaped.
    std::string file;
    // Escaping comes first and already turns blanks at the ends into \s; this pass does the same
    // to those in between, so "my shot.png" becomes "my\sshot.png". The other way round the new
    // backslashes would be escaped again.
    for (const char c : InputScript::escape(event.text)) file += c == ' ' ? std::string("\\s") : std::string(1, c);
    return "screenshot " + file + (event.tolerance > 0 ? " " + std::to_string(event.tolerance) : "");
}

// The kinds of line an input file holds: the word after the frame, what reads the
// fields that follow it, and what writes them. A new kind of line is one entry here.
struct LineKind {
    const char* word;
    InputEvent::Kind kind;
    // A pointer to a member of LineReader, so read() can call it on itself. What it returns is the
    // result for the whole line.
    bool (LineReader::*read)(InputEvent& event, size_t& at, const std::string& word);
    std::string (*write)(const InputEvent& event);
};
// Reading searches by word and takes the first match, writing searches by kind. Both key entries
// are therefore needed for writing, while in reading the second is not reached and readKey sets
// the kind itself.
const LineKind kLineKinds[] = {
    {"touch", InputEvent::Kind::Touch, &LineReader::readTouch, writeTouch},
    {"key", InputEvent::Kind::Key, &LineReader::readKey, writeKey},
    // Read by the same reader: `key down NAME` and `key up NAME`.
    {"key", InputEvent::Kind::KeyboardKey, &LineReader::readKey, writeKeyboardKey},
    {"mouse", InputEvent::Kind::Mouse, &LineReader::readMouse, writeMouse},
    {"pad", InputEvent::Kind::Pad, &LineReader::readPad, writePad},
    {"text", InputEvent::Kind::Text, &LineReader::readRest, writeRest},
    {"screenshot", InputEvent::Kind::Screenshot, &LineReader::readRest, writeRest},
    {"expect", InputEvent::Kind::Expect, &LineReader::readExpect, writeExpect},
    {"time", InputEvent::Kind::Time, &LineReader::readTime, writeTime},
    {"focus", InputEvent::Kind::Focus, &LineReader::readFocus, writeFocus},
    {"resize", InputEvent::Kind::Resize, &LineReader::readResize, writeResize},
};

// "touch, key, mouse, pad, text, screenshot, expect, time, focus or resize".
std::string lineKindList() {
    std::vector<std::string> words;
    for (const LineKind& entry : kLineKinds) {
        // key has two entries in the table but is named once: eleven entries give ten words.
        if (std::find(words.begin(), words.end(), entry.word) == words.end()) words.push_back(entry.word);
    }
    std::string list;
    for (size_t i = 0; i < words.size(); ++i) {
        // Nothing goes before the first word, " or " before the last and a comma before the
        // others.
        if (i > 0) list += i + 1 == words.size() ? " or " : ", ";
        list += words[i];
    }
    return list;
}

// What the lines read so far hold down or connected, for the rule that nothing lifts
// that is not down, nothing goes down twice, and a pad is used only while connected.
class HeldDown {
public:
    // Why the event cannot follow the lines above; empty when it can. Takes the event in.
    std::string take(const InputEvent& event) {
        // Touches are not handled here; parse keeps their set itself.
        const std::string id = std::to_string(event.id);
        if (event.kind == InputEvent::Kind::KeyboardKey) {
            if (event.action == Action::Up && m_keys.count(event.name) == 0) {
                return "key " + event.name + " is not down (no 'key down " + event.name + "' before it)";
            }
            // A second down of the same key is accepted and changes nothing in the set, and one up
            // then ends it.
            if (event.action == Action::Down) m_keys.insert(event.name);
            if (event.action == Action::Up) m_keys.erase(event.name);
        } else if (event.kind == InputEvent::Kind::Mouse && event.action != Action::Wheel &&
                   event.action != Action::Move) {
            // Stricter than for keys: a button must go up before it goes down again.
            const bool isDown = m_buttons.count(event.id) != 0;
            if (event.action == Action::Down && isDown) return "mouse button " + id + " goes down again before it went up";
            if (event.action == Action::Up && !isDown) {
                return "mouse button " + id + " is not down (no 'mouse down " + id + "' before it)";
            }
            if (event.action == Action::Down) m_buttons.insert(event.id);
            if (event.action == Action::Up) m_buttons.erase(event.id);
        } else if (event.kind == InputEvent::Kind::Pad) {
            // Uses find and not indexing, because indexing would add the pad and so make it count
            // as connected.
            const auto pad = m_pads.find(event.id);
            const bool connected = pad != m_pads.end();
            if (event.action == Action::Connect) {
                if (connected) return "pad " + id + " is connected already";
                // Adds the pad with an empty set of buttons.
                m_pads[event.id];
            } else if (!connected) {
                // Must come before the branches below: for an unknown pad the iterator is the end
                // and must not be followed.
                return "pad " + id + " is not connected (no 'pad connect " + id + "' before it)";
            } else if (event.action == Action::Disconnect) {
                // The buttons held on the pad go with it, so after a new connect an up for one of
                // them is refused until it is pressed again.
                m_pads.erase(pad);
            } else if (event.action == Action::Up && pad->second.count(event.name) == 0) {
                return "pad " + id + " button " + event.name + " is not down (no 'pad down " + id + " " + event.name +
                       "' before it)";
            } else if (event.action == Action::Down) {
                pad->second.insert(event.name);
            } else if (event.action == Action::Up) {
                pad->second.erase(event.name);
            }
        }
        return "";
    }

private:
    std::set<std::string> m_keys;
    std::set<int> m_buttons;
    std::map<int, std::set<std::string>> m_pads;
};

bool LineReader::read(InputEvent& event) {
    size_t at = 0;
    const std::string frame = nextField(m_line, at);
    long number = 0;
    // The position moves past the frame here, then past the event word; the reader chosen below
    // starts at the first field after it.
    if (!parseWhole(frame, 1, INT_MAX, number)) {
        return fail("'" + shown(frame) + "' is not a frame number 1.." + std::to_string(INT_MAX) +
                    " (a line is: FRAME EVENT FIELDS...)");
    }
    event.frame = number;
    const std::string kind = nextField(m_line, at);
    if (kind.empty()) return fail("frame " + frame + " has no event (" + lineKindList() + ")");
    for (const LineKind& entry : kLineKinds) {
        if (kind != entry.word) continue;
        // Set before the reader runs, as readRest depends on it and readKey may replace it.
        event.kind = entry.kind;
        return (this->*entry.read)(event, at, kind);
    }
    return fail("unknown event '" + shown(kind) + "' (" + lineKindList() + ")");
}

// The next line of in (without its newline) into line; false at the end. A line longer
// than InputScript::kMaxLineBytes is not read whole: tooLong is set, and line holds its
// start.
bool nextLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    // Characters come straight from the buffer, so a length limit can be applied while reading,
    // before an endless line has filled memory.
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr) return false;
    for (;;) {
        const int c = buffer->sbumpc();
        // A last line without a newline still counts if it holds anything; the next call then
        // finds the end and returns false.
        if (c == std::char_traits<char>::eof()) return !line.empty();
        if (c == '\n') return true;
        // Tested when one more byte is about to be added: a line of exactly kMaxLineBytes passes,
        // the next byte makes it too long. The rest of the line stays unread, which is fine as
        // parse stops there.
        if (line.size() >= InputScript::kMaxLineBytes) {
            tooLong = true;
            return true;
        }
        line += static_cast<char>(c);
    }
}

}  // namespace

bool InputScript::parse(const std::string& text, const std::string& name, std::string& error) {
    std::istringstream in(text);
    return parse(in, name, error);
}

bool InputScript::parse(std::istream& in, const std::string& name, std::string& error) {
    // All results are reset first, so the same object can parse a second file without keeping
    // anything from the one before.
    m_name = name;
    m_events.clear();
    m_hasTimes = false;
    m_recordedWidth = 0;
    m_recordedHeight = 0;
    m_expectations.clear();
    error.clear();
    std::set<int> down;  // touches down after the lines read so far
    HeldDown held;
    long lastFrame = 0;
    int lastFrameLine = 0;
    // Frames start at 1, so 0 matches none of them until a time line has been read.
    long lastTimeFrame = 0;
    int lastTimeLine = 0;
    size_t textBytes = 0;
    std::string raw;
    int number = 0;
    bool tooLong = false;
    // A file with a bad line loads nothing; the error names the line and what is
    // wrong with it.
    auto refuse = [&](const LineReader& reader) {
        error = reader.error();
        m_events.clear();
        m_expectations.clear();
        return false;
    };
    while (nextLine(in, raw, tooLong)) {
        // Blank and comment lines are counted too, so the number in a message is the one an editor
        // shows.
        ++number;
        if (tooLong) {
            LineReader reader(m_name, number, raw);
            reader.fail("the line is longer than " + std::to_string(kMaxLineBytes) +
                        " bytes, the most a line may hold");
            return refuse(reader);
        }
        // Some editors start a UTF-8 file with a byte-order mark: it is no part of the
        // first line's frame number.
        if (number == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
        // Takes off the end of a Windows line. isSpace does not cover it, so it would otherwise
        // stick to the last field and spoil a number.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // A recording's first comment names the window it was made in.
        if (m_recordedWidth == 0 && m_events.empty() && m_expectations.empty()) {
            int width = 0;
            int height = 0;
            int end = 0;
            // The count of 2 is reached once the height is read, so %n does the rest: end stays 0
            // unless the word window matched as well. Five digits a side cannot overflow an int.
            // The raw line is used because withoutComment would remove all of it.
            if (std::sscanf(raw.c_str(), "# input recorded in a %5dx%5d window%n", &width, &height, &end) == 2 &&
                end > 0 && width > 0 && height > 0) {
                m_recordedWidth = width;
                m_recordedHeight = height;
            }
        }
        const std::string line = withoutComment(raw);
        size_t at = 0;
        // Only a look with a position of its own: a line that is blank or all comment has no first
        // field and is skipped.
        if (nextField(line, at).empty()) continue;
        LineReader reader(m_name, number, line);
        InputEvent event;
        event.line = number;
        if (!reader.read(event)) return refuse(reader);
        // Equal frames are allowed, and events of one frame keep the order of their lines.
        if (event.frame < lastFrame) {
            reader.fail("frame " + std::to_string(event.frame) + " comes after frame " + std::to_string(lastFrame) +
                        " (line " + std::to_string(lastFrameLine) + "): the lines go in frame order");
            return refuse(reader);
        }
        if (event.kind == InputEvent::Kind::Touch) {
            const std::string touch = "touch " + std::to_string(event.id);
            // A press needs the touch up and every other phase needs it down, so a move, an up or
            // a cancel without a press before it is refused.
            const bool isDown = down.count(event.id) != 0;
            if (event.phase == PlatformTouchPhase::Began && isDown) {
                reader.fail(touch + " goes down again before it went up");
            } else if (event.phase != PlatformTouchPhase::Began && !isDown) {
                reader.fail(touch + " is not down (no 'touch down " + std::to_string(event.id) + "' before it)");
            }
            if (!reader.error().empty()) return refuse(reader);
            if (event.phase == PlatformTouchPhase::Began) down.insert(event.id);
            // Once lifted, the id may go down again later in the file.
            if (touchPhaseLifts(event.phase)) down.erase(event.id);
        }
        if (event.kind == InputEvent::Kind::Time) {
            // Since frames cannot go backwards, comparing with the last time line is enough to
            // find a second one for the frame, even with other events between the two.
            if (lastTimeFrame == event.frame) {
                reader.fail("frame " + std::to_string(event.frame) + " already has its time (line " +
                            std::to_string(lastTimeLine) + ")");
                return refuse(reader);
            }
            lastTimeFrame = event.frame;
            lastTimeLine = number;
            m_hasTimes = true;
        }
        textBytes += event.text.size();
        const size_t lines = m_events.size() + m_expectations.size();
        // The count is taken before this event is added, so exactly kMaxEvents fit and the next is
        // refused. Expectations count along with events, while the text total already includes
        // this line.
        if (lines >= kMaxEvents || textBytes > kMaxTextBytes) {
            reader.fail(lines >= kMaxEvents
                            ? "more than " + std::to_string(kMaxEvents) + " events, the most a file may hold"
                            : "more than " + std::to_string(kMaxTextBytes) +
                                  " bytes of text and file names, the most a file may hold");
            return refuse(reader);
        }
        // Checks and takes in the event in one step. The state is not undone on a refusal, as the
        // whole parse ends there.
        const std::string problem = held.take(event);
        if (!problem.empty()) {
            reader.fail(problem);
            return refuse(reader);
        }
        lastFrame = event.frame;
        lastFrameLine = number;
        (event.kind == InputEvent::Kind::Expect ? m_expectations : m_events).push_back(event);
    }
    return true;
}

bool InputScript::load(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // If the status cannot be had, the error_code takes the failure, both tests below are false
    // and opening the file gives the reason.
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) {
        error = path + ": is a folder, not an input file";
        return false;
    }
    // Opening a FIFO waits for a writer, and a device may never end: refused before
    // either is opened.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        error = path + ": is " + specialFileKind(status) + ", not a regular file: an input file must be one";
        return false;
    }
    // Binary, so the bytes arrive unchanged; parse itself deals with carriage returns.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    return parse(in, path, error);
}

std::string InputScript::specialFileKind(const std::filesystem::file_status& status) {
    namespace fs = std::filesystem;
    // Follows only the type in the status, so the caller decides beforehand that the file is a
    // special one; a regular file would fall to the default.
    switch (status.type()) {
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::character:
    case fs::file_type::block:
        return "a device";
    case fs::file_type::socket:
        return "a socket";
    default:
        return "a special file";
    }
}

std::string InputScript::escape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Only the first and last characters need it, because restOfLine trims just the ends: " a
        // b " becomes "\sa b\s". With two blanks in front, the \s for the first already protects
        // the second.
        const bool edge = i == 0 || i + 1 == text.size();
        if (c == '\\' || c == '#') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == ' ' && edge) {
            out += "\\s";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string InputScript::format(const InputEvent& event) {
    for (const LineKind& entry : kLineKinds) {
        // For example, frame 12 with touch 1 beginning at 100, 50 gives "12 touch down 1 100 50".
        // No newline is added; the recorder's write() puts it there.
        if (entry.kind == event.kind) return std::to_string(event.frame) + " " + entry.word + " " + entry.write(event);
    }
    return std::to_string(event.frame);
}
