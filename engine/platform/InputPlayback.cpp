// InputPlayback.cpp: an input file's events played through the window's door.
#include "platform/InputPlayback.h"

#include <cstdio>

#include "platform/CCCommon.h"
#include "platform/CCTime.h"
#include "platform/EAGLView.h"

// The three positions index into the script's events, so they go back to 0 before the events are
// replaced. Clearing m_shots drops only this object's share: a callback the view still holds keeps
// its own Shot.
bool InputPlayback::load(const std::string& path, std::string& error) {
    m_played = 0;
    m_screenshotsAsked = 0;
    m_timesRead = 0;
    m_shots.clear();
    return m_script.load(path, error);
}

// Resets the same state as load, so a playback already used can be given another input.
bool InputPlayback::parse(const std::string& text, const std::string& name, std::string& error) {
    m_played = 0;
    m_screenshotsAsked = 0;
    m_timesRead = 0;
    m_shots.clear();
    return m_script.parse(text, name, error);
}

void InputPlayback::sayWindowSize(int width, int height) const {
    int recordedWidth = 0;
    int recordedHeight = 0;
    // Without a recorded size there is nothing to compare, so nothing is said.
    if (!m_script.recordedWindow(&recordedWidth, &recordedHeight)) return;
    if (recordedWidth == width && recordedHeight == height) return;
    CCLog("%s: recorded in a %dx%d window, played in a %dx%d one: its touches are the recorded window's pixels "
          "and land elsewhere (play it with --size %dx%d)",
          ccTextForLog(m_script.name()).c_str(), recordedWidth, recordedHeight, width, height, recordedWidth,
          recordedHeight);
}

// Keeps no state and does not look at the event's frame; playEvents decides what is due. Touch and
// mouse positions go through the scale, while wheel distances and the new size of a resize are
// handed on as written.
void InputPlayback::deliver(const InputEvent& event, PlatformEventSink& door, const WindowScale& scale) {
    switch (event.kind) {
    case InputEvent::Kind::Touch: {
        const float x = scale.toUnits(event.x);
        const float y = scale.toUnits(event.y);
        // Each event holds one touch, so the count is 1 and the addresses of single values serve
        // as arrays.
        door.onTouches(event.phase, 1, &event.id, &x, &y);
        break;
    }
    case InputEvent::Kind::Key:
        door.onKey(event.key);
        break;
    case InputEvent::Kind::Text:
        door.onTextInput(event.text.c_str());
        break;
    // Handled elsewhere: askScreenshots asks for the pictures, frameMicros reads the times, and
    // InputExpectations judges the expectations.
    case InputEvent::Kind::Screenshot:
    case InputEvent::Kind::Time:
    case InputEvent::Kind::Expect:
        break;
    case InputEvent::Kind::KeyboardKey:
        door.onKeyboardKey(event.action == InputEvent::Action::Down, event.name.c_str());
        break;
    case InputEvent::Kind::Mouse: {
        const float x = scale.toUnits(event.x);
        const float y = scale.toUnits(event.y);
        if (event.action == InputEvent::Action::Wheel) {
            door.onMouseWheel(event.dx, event.dy, x, y);
        } else if (event.action == InputEvent::Action::Move) {
            door.onMouseMove(x, y);
        } else {
            // Takes each mouse action that is neither wheel nor move; whatever is not Down is
            // passed as a release.
            door.onMouseButton(event.action == InputEvent::Action::Down, event.id, x, y);
        }
        break;
    }
    case InputEvent::Kind::Focus:
        door.onFocusChanged(event.focused);
        break;
    case InputEvent::Kind::Resize:
        // The frame the resized window draws at once advances the game time it did
        // when recorded (a stepped clock only: a window's follows the real one).
        if (event.timed) CCTime::stepClock(static_cast<double>(event.micros) / 1e6);
        // Has to follow the clock step above, or the frame drawn within this call would still show
        // the old time. A step of 16667 microseconds is 0.016667 seconds.
        door.onResized(event.width, event.height);
        break;
    case InputEvent::Kind::Pad:
        switch (event.action) {
        case InputEvent::Action::Connect:
        case InputEvent::Action::Disconnect:
            door.onGamepadConnected(event.id, event.action == InputEvent::Action::Connect);
            break;
        case InputEvent::Action::Axis:
            door.onGamepadAxis(event.id, event.name.c_str(), event.value);
            break;
        default:
            door.onGamepadButton(event.id, event.action == InputEvent::Action::Down, event.name.c_str());
            break;
        }
        break;
    }
}

void InputPlayback::playFrame(long frame, EAGLView& view, PlatformEventSink& door) {
    // Before the events, because a handler run by playEvents may close the window, and a closed
    // view is no longer asked for pictures.
    askScreenshots(frame, view);
    playEvents(frame, view, door);
}

void InputPlayback::askScreenshots(long frame, EAGLView& view) {
    const std::vector<InputEvent>& events = m_script.events();
    // Walks the events with a position of its own, so this half can run while playEvents is still
    // held back. Each event is passed once, and those of skipped frames are caught up.
    for (; m_screenshotsAsked < events.size() && events[m_screenshotsAsked].frame <= frame; ++m_screenshotsAsked) {
        const InputEvent& event = events[m_screenshotsAsked];
        if (event.kind != InputEvent::Kind::Screenshot) continue;
        // Followed from now on: a run that ends before its frame is drawn never takes it.
        auto shot = std::make_shared<Shot>();
        shot->line = event.line;
        shot->frame = event.frame;
        shot->path = event.text;
        // Stored before the window is checked: with a closed view the shot stays untaken, and
        // finish reports it.
        m_shots.push_back(shot);
        if (view.isOpen()) {
            // The callback holds the Shot and not this, so it may still run once the playback is
            // gone.
            view.captureNextFrameAlso(event.text, [shot](const std::string& error) {
                shot->taken = true;
                shot->error = error;
            });
        }
    }
}

void InputPlayback::playEvents(long frame, EAGLView& view, PlatformEventSink& door) {
    const std::vector<InputEvent>& events = m_script.events();
    // A handler may close the window or release the view.
    view.retain();
    while (m_played < events.size() && events[m_played].frame <= frame) {
        // Moves on before delivering, so a handler that leads back into this loop goes on with the
        // next event instead of repeating this one.
        const InputEvent& event = events[m_played++];
        // Both are asked anew for each event, since the one before may have closed the window or
        // changed its scale. With the window closed, events are counted as played but go nowhere.
        if (view.isOpen()) deliver(event, door, view.windowScale());
    }
    // Balances the retain above and may free the view, so it must stay the last use of it.
    view.release();
}

// Skips the events of earlier frames for good but stops at the frame's own, so the same frame can
// be asked twice with the same answer. Going back to an earlier frame gives -1.
std::int64_t InputPlayback::frameMicros(long frame) {
    const std::vector<InputEvent>& events = m_script.events();
    while (m_timesRead < events.size() && events[m_timesRead].frame < frame) ++m_timesRead;
    // Searches with a separate index because the time line may stand after other events of its
    // frame. The first one found wins.
    for (size_t i = m_timesRead; i < events.size() && events[i].frame == frame; ++i) {
        if (events[i].kind == InputEvent::Kind::Time) return events[i].micros;
    }
    return -1;
}

// The result depends on screenshots alone: events left unplayed are logged but do not make it
// false.
bool InputPlayback::finish(long framesDrawn) const {
    const std::vector<InputEvent>& events = m_script.events();
    const std::string& name = m_script.name();
    if (m_played < events.size()) {
        const InputEvent& first = events[m_played];
        // Counts each kind of line left, time lines and screenshots included. With 10 events and 7
        // played it reports 3, from the frame of the eighth to that of the last.
        const size_t left = events.size() - m_played;
        std::fprintf(stderr,
                     "engine: %s:%d: %zu event%s of the input (frames %ld to %ld) not played: the run ended after "
                     "frame %ld\n",
                     name.c_str(), first.line, left, left == 1 ? "" : "s", first.frame, events.back().frame,
                     framesDrawn);
    }
    bool written = true;
    // The shots taken come first: they were asked for earlier frames than those never drawn.
    for (const auto& shot : m_shots) {
        if (shot->taken && shot->error.empty()) continue;
        // An untaken shot has no error of its own, because its callback never ran, so the reason
        // is made up from the frame numbers.
        const std::string why = shot->taken ? shot->error
                                            : "frame " + std::to_string(shot->frame) +
                                                  " was never drawn (the run ended after frame " +
                                                  std::to_string(framesDrawn) + ")";
        std::fprintf(stderr, "engine: %s:%d: screenshot %s not written: %s\n", name.c_str(), shot->line,
                     shot->path.c_str(), why.c_str());
        written = false;
    }
    // Then those of frames the run never reached: no picture is no success.
    for (size_t i = m_screenshotsAsked; i < events.size(); ++i) {
        // These events were never reached by askScreenshots and so have no Shot; the loop above
        // cannot have reported them already.
        const InputEvent& event = events[i];
        if (event.kind != InputEvent::Kind::Screenshot) continue;
        std::fprintf(stderr,
                     "engine: %s:%d: screenshot %s not written: frame %ld was never drawn (the run ended after frame "
                     "%ld)\n",
                     name.c_str(), event.line, event.text.c_str(), event.frame, framesDrawn);
        written = false;
    }
    return written;
}
