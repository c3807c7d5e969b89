// TouchSources.cpp: touches of an input file and of the window, kept apart by id, and
// their keys and buttons held down by one at a time.
#include "platform/TouchSources.h"

#include <iterator>
#include <string>

#include "platform/InputScript.h"

bool TouchSources::held(int id) const {
    for (const auto& entry : m_given) {
        if (entry.second == id) return true;
    }
    return false;
}

int TouchSources::give(Source source, int id, PlatformTouchPhase phase) {
    const std::pair<int, int> key(source, id);
    auto it = m_given.find(key);
    if (phase == PlatformTouchPhase::Began) {
        // A second press of an id the source holds passes as it would alone.
        if (it != m_given.end()) return it->second;
        int given = held(id) ? -1 : id;
        for (int free = 0; given < 0 && free <= InputScript::kMaxTouchId; ++free) {
            if (!held(free)) given = free;
        }
        if (given >= 0) m_given[key] = given;
        return given;
    }
    if (it == m_given.end()) return -1;
    const int given = it->second;
    if (touchPhaseLifts(phase)) m_given.erase(it);
    return given;
}

bool TouchSources::pass(Source source, const std::string& what, bool down) {
    if (down) {
        m_down[source].insert(what);
    } else {
        m_down[source].erase(what);
    }
    return m_down[source == File ? Window : File].count(what) == 0;
}

void TouchSources::letGoOfPad(int id) {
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
        if (id < 0) continue;
        given[kept] = id;
        givenXs[kept] = xs[i];
        givenYs[kept] = ys[i];
        ++kept;
    }
    if (kept > 0) m_next->onTouches(phase, kept, given, givenXs, givenYs);
}
