// InputRecorder.cpp: the input a run receives, written as an input file.
#include "platform/InputRecorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/EAGLView.h"

// Each event handler here builds an InputEvent, passes it to record() and then hands the original
// arguments on to the view's own sink, if a view is set. record() drops what the recording must
// not hold, stamps the frame and writes one line formatted by InputScript. A null m_file means not
// recording: events still pass through, but nothing is written. The caller keeps m_frame current
// through setFrame, since lines are numbered from it relative to m_firstFrame. The first write
// failure is kept in m_writeError until close() reports it.
InputRecorder::~InputRecorder() {
    std::string ignored;
    // The reason for a failed write is lost here; a caller that wants it calls close() before the
    // recorder goes.
    close(ignored);
}

bool InputRecorder::open(const std::string& path, std::string& error) {
    std::string ignored;
    // Closing first also gives up the old lock. A flock belongs to the opened file, not to the
    // process, so reopening the same path would otherwise be refused by this recorder's own
    // earlier lock.
    close(ignored);
    // Emptied only once it is known that no other run of the game records into it:
    // the two would write over each other's lines, and neither would say so.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    // (A file system that keeps no locks takes the recording all the same.)
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        error = path + " is being recorded into by another run of the game: give each run a recording of its own";
        return false;
    }
    struct stat status {};
    // Only a regular file is emptied: a target such as a terminal or pipe cannot be truncated and
    // is still written to.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::ftruncate(fd, 0) != 0) {
        // The reason is taken before ::close, which may change errno.
        error = "cannot write " + path + " (" + std::strerror(errno) + ")";
        ::close(fd);
        return false;
    }
    // fdopen with "w" does not truncate, which is why it is done above. From here the stream owns
    // fd, and fclose closes it and releases the lock.
    m_file = ::fdopen(fd, "w");
    if (m_file == nullptr) {
        error = "cannot write " + path + " (" + std::strerror(errno) + ")";
        ::close(fd);
        return false;
    }
    m_path = path;
    m_frame = 1;
    // With both frames at 1 the run's numbering and the recording's agree: frame 5 is 5 - 1 + 1 =
    // 5.
    m_firstFrame = 1;
    m_lastEventFrame = 0;
    m_held = Held();
    m_before = Held();
    m_writeError.clear();
    return true;
}

void InputRecorder::write(const std::string& line) {
    if (m_file == nullptr) return;
    // The flush after each line is what lets a killed run keep its lines. After a failure later
    // lines are still tried, but only the first reason is kept.
    if ((std::fputs(line.c_str(), m_file) < 0 || std::fputc('\n', m_file) == EOF || std::fflush(m_file) != 0) &&
        m_writeError.empty()) {
        m_writeError = std::string("cannot write to ") + m_path + " (" + std::strerror(errno) + ")";
    }
}

void InputRecorder::record(InputEvent event) {
    if (m_file == nullptr) return;
    if (event.kind == InputEvent::Kind::Text) {
        // The window never reports control characters as text (Backspace and Return are
        // keys); a line could not hold them.
        std::string printable;
        for (const char c : event.text) {
            // The cast matters where char is signed: the bytes of UTF-8 letters, 0x80 and up,
            // would be negative there and be dropped as control characters.
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) printable += c;
        }
        if (printable.empty()) return;
        event.text = printable;
    }
    // An event that track() turns away writes no line and leaves lastEventFrame as it was.
    if (!track(event)) return;
    event.frame = frame();
    m_lastEventFrame = event.frame;
    write(InputScript::format(event));
}

void InputRecorder::recordTime(long frame, std::int64_t micros) {
    // A frame longer than a time line may give (the machine slept): the recording stays
    // one that plays, and says what it wrote instead.
    if (micros > InputScript::kMaxFrameMicros) {
        note("frame " + std::to_string(frame) + " advanced " + std::to_string(micros / 1000000) +
             " s of game time; its time line gives the most one may, " +
             std::to_string(InputScript::kMaxFrameMicros / 1000000) + " s");
        // The parser refuses a longer time, and one refused line makes the whole file fail to
        // load.
        micros = InputScript::kMaxFrameMicros;
    }
    // A negative time could not be read back: -5 would be written as 0.-00005.
    if (micros < 0) micros = 0;
    // A frame drawn before the recording started over is not in it.
    if (toRecordingFrame(frame) < 1) return;
    // Written without record(), so the frame is the one passed in, not m_frame, and lastEventFrame
    // does not move.
    InputEvent event;
    event.kind = InputEvent::Kind::Time;
    event.frame = toRecordingFrame(frame);
    event.micros = micros;
    write(InputScript::format(event));
}

// The text must be a single line, as only its start gets the # that makes it a comment.
void InputRecorder::note(const std::string& text) { write("# " + text); }

bool InputRecorder::track(const InputEvent& event) {
    using Action = InputEvent::Action;
    // Ends something held since before the recording started over: true when it did.
    const auto endsEarlier = [](auto& before, const auto& item, bool ends) {
        // True means the event belongs to something pressed before the restart, whether or not it
        // ends it; only an ending one removes the item.
        if (before.count(item) == 0) return false;
        if (ends) before.erase(item);
        return true;
    };
    switch (event.kind) {
    case InputEvent::Kind::Touch:
        if (event.phase == PlatformTouchPhase::Began) {
            m_held.touches.insert(event.id);
            return true;
        }
        // Moves are dropped too, not just the lift. A touch pressed at run frame 90 with a restart
        // at 100 leaves no line for its move at 105 or its lift at 110; the lift clears it, so the
        // next press of that id is recorded normally.
        if (endsEarlier(m_before.touches, event.id, touchPhaseLifts(event.phase))) return false;
        if (touchPhaseLifts(event.phase)) m_held.touches.erase(event.id);
        return true;
    case InputEvent::Kind::KeyboardKey:
        if (event.action == Action::Down) {
            m_held.keys.insert(event.name);
            return true;
        }
        if (endsEarlier(m_before.keys, event.name, true)) return false;
        m_held.keys.erase(event.name);
        return true;
    case InputEvent::Kind::Mouse:
        if (event.action == Action::Down) m_held.buttons.insert(event.id);
        if (event.action != Action::Up) return true;
        if (endsEarlier(m_before.buttons, event.id, true)) return false;
        m_held.buttons.erase(event.id);
        return true;
    case InputEvent::Kind::Pad:
        // Indexing alone creates the entry: a pad with an empty set is connected with no button
        // down.
        if (event.action == Action::Connect) m_held.pads[event.id];
        if (event.action == Action::Disconnect) {
            m_held.pads.erase(event.id);
            // Presses from before the restart go with the pad, so they cannot swallow releases
            // after it is connected again.
            m_before.pads.erase(event.id);
        }
        if (event.action == Action::Down) m_held.pads[event.id].insert(event.name);
        if (event.action != Action::Up) return true;
        if (endsEarlier(m_before.pads[event.id], event.name, true)) return false;
        m_held.pads[event.id].erase(event.name);
        return true;
    default:
        return true;
    }
}

bool InputRecorder::startOver(const std::string& note, std::string& error) {
    if (m_file == nullptr) return true;
    // The order matters: flushing first keeps buffered text from landing in the emptied file, and
    // seeking back keeps the next line from starting at the old offset behind a gap of zero bytes.
    if (std::fflush(m_file) != 0 || ftruncate(fileno(m_file), 0) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0) {
        error = "cannot empty " + m_path + " (" + std::strerror(errno) + ")";
        return false;
    }
    // After a restart at run frame 240, frame 240 is recorded as 1 and frame 239 comes out as 0,
    // which recordTime leaves out.
    m_firstFrame = m_frame;
    m_lastEventFrame = 0;
    if (!note.empty()) this->note(note);
    // The pads stay connected; what is held down now was pressed before the recording.
    m_before = m_held;
    // Presses now count only in m_before, where track() looks up their releases.
    m_held = Held();
    for (const auto& pad : m_before.pads) {
        m_held.pads[pad.first];
        InputEvent connect;
        connect.kind = InputEvent::Kind::Pad;
        connect.action = InputEvent::Action::Connect;
        connect.id = pad.first;
        // This reaches track(), which changes m_held.pads for a connect and leaves m_before.pads,
        // being walked here, alone.
        record(connect);
    }
    return true;
}

bool InputRecorder::close(std::string& error) {
    if (m_file == nullptr) return true;
    // fclose can fail on its own while writing out what is left, so its result counts as a write
    // error as well.
    if (std::fclose(m_file) != 0 && m_writeError.empty()) {
        m_writeError = std::string("cannot write to ") + m_path + " (" + std::strerror(errno) + ")";
    }
    // The stream is gone even when fclose failed. A second close() then returns true and leaves
    // error untouched.
    m_file = nullptr;
    error = m_writeError;
    return m_writeError.empty();
}

PlatformEventSink* InputRecorder::next() const { return m_view != nullptr ? &m_view->eventSink() : nullptr; }

void InputRecorder::onTouches(PlatformTouchPhase phase, int count, const int ids[], const float xs[],
                              const float ys[]) {
    if (m_view != nullptr) {
        // Lines are in window pixels, so without a view to give the scale no touch is written.
        const WindowScale scale = m_view->windowScale();
        for (int i = 0; i < count; ++i) {
            InputEvent event;
            event.kind = InputEvent::Kind::Touch;
            event.phase = phase;
            event.id = ids[i];
            event.x = scale.toPixels(xs[i]);
            event.y = scale.toPixels(ys[i]);
            record(event);
        }
    }
    if (PlatformEventSink* door = next()) door->onTouches(phase, count, ids, xs, ys);
}

void InputRecorder::onTextInput(const char* utf8) {
    if (utf8 != nullptr) {
        InputEvent event;
        event.kind = InputEvent::Kind::Text;
        event.text = utf8;
        record(event);
    }
    if (PlatformEventSink* door = next()) door->onTextInput(utf8);
}

// A composition is not input yet: what it ends as arrives as text.
void InputRecorder::onTextEditing(const char* utf8) {
    if (PlatformEventSink* door = next()) door->onTextEditing(utf8);
}

void InputRecorder::onKey(PlatformKey key) {
    InputEvent event;
    event.kind = InputEvent::Kind::Key;
    event.key = key;
    record(event);
    if (PlatformEventSink* door = next()) door->onKey(key);
}

void InputRecorder::onKeyboardKey(bool down, const char* name) {
    if (name != nullptr) {
        InputEvent event;
        event.kind = InputEvent::Kind::KeyboardKey;
        event.action = down ? InputEvent::Action::Down : InputEvent::Action::Up;
        event.name = name;
        record(event);
    }
    if (PlatformEventSink* door = next()) door->onKeyboardKey(down, name);
}

void InputRecorder::recordMouse(InputEvent::Action action, int button, float dx, float dy, float x, float y) {
    // As with touches, no view means no scale and no line. The wheel's dx and dy are passed
    // unscaled.
    if (m_view == nullptr) return;
    const WindowScale scale = m_view->windowScale();
    InputEvent event;
    event.kind = InputEvent::Kind::Mouse;
    event.action = action;
    event.id = button;
    event.dx = dx;
    event.dy = dy;
    event.x = scale.toPixels(x);
    event.y = scale.toPixels(y);
    record(event);
}

void InputRecorder::onMouseWheel(float dx, float dy, float x, float y) {
    recordMouse(InputEvent::Action::Wheel, 0, dx, dy, x, y);
    if (PlatformEventSink* door = next()) door->onMouseWheel(dx, dy, x, y);
}

void InputRecorder::onMouseButton(bool down, int button, float x, float y) {
    recordMouse(down ? InputEvent::Action::Down : InputEvent::Action::Up, button, 0, 0, x, y);
    if (PlatformEventSink* door = next()) door->onMouseButton(down, button, x, y);
}

void InputRecorder::onMouseMove(float x, float y) {
    recordMouse(InputEvent::Action::Move, 0, 0, 0, x, y);
    if (PlatformEventSink* door = next()) door->onMouseMove(x, y);
}

void InputRecorder::recordPad(InputEvent::Action action, int id, const char* name, float value) {
    InputEvent event;
    event.kind = InputEvent::Kind::Pad;
    event.action = action;
    event.id = id;
    event.name = name != nullptr ? name : "";
    event.value = value;
    record(event);
}

void InputRecorder::onGamepadConnected(int id, bool connected) {
    recordPad(connected ? InputEvent::Action::Connect : InputEvent::Action::Disconnect, id, nullptr, 0);
    if (PlatformEventSink* door = next()) door->onGamepadConnected(id, connected);
}

void InputRecorder::onGamepadButton(int id, bool down, const char* button) {
    if (button != nullptr) recordPad(down ? InputEvent::Action::Down : InputEvent::Action::Up, id, button, 0);
    if (PlatformEventSink* door = next()) door->onGamepadButton(id, down, button);
}

void InputRecorder::onGamepadAxis(int id, const char* axis, float value) {
    if (axis != nullptr) recordPad(InputEvent::Action::Axis, id, axis, value);
    if (PlatformEventSink* door = next()) door->onGamepadAxis(id, axis, value);
}

// The game pauses while the window has no focus: a replay pauses at the same frames.
void InputRecorder::onFocusChanged(bool focused) {
    InputEvent event;
    event.kind = InputEvent::Kind::Focus;
    event.focused = focused;
    record(event);
    if (PlatformEventSink* door = next()) door->onFocusChanged(focused);
}

void InputRecorder::onMinimisedChanged(bool minimised) {
    // Handed on only: the input file has no kind of line for it.
    if (PlatformEventSink* door = next()) door->onMinimisedChanged(minimised);
}

// The window lays itself out and draws a frame at once as it is resized: a replay
// resizes its window at the same frame, and that frame advances the same game time.
void InputRecorder::onResized(int width, int height) {
    m_resize = InputEvent();
    m_resize.kind = InputEvent::Kind::Resize;
    m_resize.width = width;
    m_resize.height = height;
    // Set before the event is handed on, because the view may draw during that call and
    // recordFrameBetweenTicks then writes the line with its time. If nothing was drawn, the flag
    // is still set afterwards and the line is written untimed.
    m_resizePending = true;
    if (PlatformEventSink* door = next()) door->onResized(width, height);
    // No frame was drawn (the game has no director yet): the line has no time.
    if (m_resizePending) {
        m_resizePending = false;
        record(m_resize);
    }
}

void InputRecorder::recordFrameBetweenTicks(std::int64_t micros) {
    // Only the first such frame of a resize gives its time; later ones find nothing pending.
    if (!m_resizePending) return;
    m_resizePending = false;
    m_resize.timed = true;
    m_resize.micros = std::min(std::max<std::int64_t>(micros, 0), InputScript::kMaxFrameMicros);
    record(m_resize);
}

void InputRecorder::onQuitRequested() {
    if (PlatformEventSink* door = next()) door->onQuitRequested();
}
