// TouchSources.cpp: touches and pads of an input file and of the window, kept apart by
// id, and their keys and buttons held down by one at a time.
#include "platform/TouchSources.h"

#include <iterator>
#include <string>

#include "input/CCGamepadDispatcher.h"
#include "platform/CCCommon.h"
#include "platform/InputScript.h"

// Both give and givePad rest on this. The map is keyed by the source and its own id, but the ids
// given are compared across both sources, so one handed to the file counts as taken for the window
// too. A begin finds or adds an entry, later events look it up, and an end removes it.
int TouchSources::giveFrom(Given& given, Source source, int id, bool begins, bool ends, int most) {
    const auto taken = [&given](int candidate) {
        for (const auto& entry : given) {
            if (entry.second == candidate) return true;
        }
        return false;
    };
    const std::pair<int, int> key(source, id);
    auto it = given.find(key);
    if (begins) {
        // A second press of an id the source holds passes as it would alone.
        if (it != given.end()) return it->second;
        // With the window's touch 0 down, a file's touch 0 finds 0 taken, so the search runs up
        // from 0 and settles on 1. When nothing is free, no entry is stored, and later events of
        // this id get -1 as well.
        int free = taken(id) ? -1 : id;
        for (int candidate = 0; free < 0 && candidate <= most; ++candidate) {
            if (!taken(candidate)) free = candidate;
        }
        if (free >= 0) given[key] = free;
        return free;
    }
    if (it == given.end()) return -1;
    // Copied before the erase, which invalidates the iterator: the caller still needs the id to
    // pass the end on.
    const int kept = it->second;
    if (ends) given.erase(it);
    return kept;
}

int TouchSources::give(Source source, int id, PlatformTouchPhase phase) {
    return giveFrom(m_given, source, id, phase == PlatformTouchPhase::Began, touchPhaseLifts(phase),
                    InputScript::kMaxTouchId);
}

int TouchSources::givePad(Source source, int id, bool connects, bool disconnects) {
    const std::pair<int, int> key(source, id);
    if (connects) {
        const int given = giveFrom(m_givenPads, source, id, true, false, CCGamepadDispatcher::kMaxPadId);
        if (given < 0) {
            // Without this mark the pad's later events would find no entry and reach the fallback
            // at the end, which returns the pad's own id although another pad had it.
            m_padsLeftAlone.insert(key);
        } else {
            m_padsLeftAlone.erase(key);
        }
        return given;
    }
    if (m_padsLeftAlone.count(key) != 0) {
        if (disconnects) m_padsLeftAlone.erase(key);
        return -1;
    }
    const int given = giveFrom(m_givenPads, source, id, false, disconnects, CCGamepadDispatcher::kMaxPadId);
    return given >= 0 ? given : id;
}

bool TouchSources::pass(Source source, const std::string& what, bool down) {
    if (down) {
        m_down[source].insert(what);
    } else {
        m_down[source].erase(what);
    }
    // The source's own set is updated even when the event is held back, so the last release gets
    // through: file presses (passed), window presses (held back), file releases (held back),
    // window releases (passed).
    return m_down[source == File ? Window : File].count(what) == 0;
}

void TouchSources::letGoOfPad(int id) {
    // The trailing space keeps "pad 1" from matching the buttons of a pad 10.
    const std::string prefix = "pad " + std::to_string(id) + " ";
    for (std::set<std::string>& down : m_down) {
        for (auto it = down.begin(); it != down.end();) {
            it = it->compare(0, prefix.size(), prefix) == 0 ? down.erase(it) : std::next(it);
        }
    }
}

void TouchSources::Door::onTouches(PlatformTouchPhase phase, int count, const int ids[], const float xs[],
                                   const float ys[]) {
    // The platform reports at most this many at once; the rest are dropped, as the view does.
    const int kMost = InputScript::kMaxTouchId + 1;
    int given[kMost];
    float givenXs[kMost];
    float givenYs[kMost];
    int kept = 0;
    for (int i = 0; i < count && kept < kMost; ++i) {
        const int id = m_owner.give(m_source, ids[i], phase);
        // Touches without an id are skipped and the others packed together, so the three arrays
        // are indexed by kept, not by i.
        if (id < 0) continue;
        given[kept] = id;
        givenXs[kept] = xs[i];
        givenYs[kept] = ys[i];
        ++kept;
    }
    if (kept > 0) m_next->onTouches(phase, kept, given, givenXs, givenYs);
}

void TouchSources::Door::onGamepadConnected(int id, bool connected) {
    const int given = m_owner.givePad(m_source, id, connected, !connected);
    if (given < 0) {
        // Every id is taken by the two sources' pads together: under a taken one, the
        // game would see two pads as one.
        if (connected) {
            CCLog("pad %d of the %s is not used: the game takes %d pads at most, and the input file's and the "
                  "window's take them all (connect it again once one is out)",
                  id, m_source == File ? "input file" : "window", CCGamepadDispatcher::kMaxPadId + 1);
        }
        return;
    }
    // givePad has already freed the id; a button left in either set could hold back presses of the
    // next pad given it.
    if (!connected) m_owner.letGoOfPad(given);
    m_next->onGamepadConnected(given, connected);
}

void TouchSources::Door::onGamepadButton(int id, bool down, const char* button) {
    const int given = m_owner.givePad(m_source, id, false, false);
    if (given < 0) return;
    // Named by the given id, not the source's, so that letGoOfPad finds it.
    if (m_owner.pass(m_source, "pad " + std::to_string(given) + " " + button, down)) {
        m_next->onGamepadButton(given, down, button);
    }
}

void TouchSources::Door::onGamepadAxis(int id, const char* axis, float value) {
    const int given = m_owner.givePad(m_source, id, false, false);
    if (given >= 0) m_next->onGamepadAxis(given, axis, value);
}
