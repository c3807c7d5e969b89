// TouchSources.h: two sources of touches and pads into one door, an input file played
// in a window and the window's own mouse, fingers and pads, each counting its touches
// and pads from 0. A touch keeps its id unless the other source holds that id down;
// then it takes the lowest id neither holds, until it lifts. A pad likewise keeps its
// id unless the other source has a pad of that id connected, and then takes the lowest
// id neither has, until it is pulled out (with none free, it is left alone until then).
// Keys and mouse buttons have no ids to give: one that the other source holds down is
// down already for the game, so this source's press and release of it are not passed
// on (the same for a pad's button, should two pads end up under one id). Whatever lies behind the door (the view, a recording) sees
// what is passed, so a recording of the run never has one id, key or button go down
// twice or up without being down, nor a pad connected twice, and plays back to the same
// handler calls.
#ifndef ENGINE_PLATFORM_TOUCHSOURCES_H
#define ENGINE_PLATFORM_TOUCHSOURCES_H

#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/PlatformWindow.h"

class TouchSources {
public:
    enum Source { File = 0, Window = 1 };

    // A source's door: its touches with the ids given, everything else unchanged, into
    // the door it is pointed at.
    class Door : public PlatformEventSink {
    public:
        Door(TouchSources& owner, Source source) : m_owner(owner), m_source(source) {}
        Door& into(PlatformEventSink& next) {
            m_next = &next;
            return *this;
        }

        void onTouches(PlatformTouchPhase phase, int count, const int ids[], const float xs[],
                       const float ys[]) override;
        void onTextInput(const char* utf8) override { m_next->onTextInput(utf8); }
        void onTextEditing(const char* utf8) override { m_next->onTextEditing(utf8); }
        void onKey(PlatformKey key) override { m_next->onKey(key); }
        void onKeyboardKey(bool down, const char* name) override {
            if (m_owner.pass(m_source, std::string("key ") + name, down)) m_next->onKeyboardKey(down, name);
        }
        void onMouseWheel(float dx, float dy, float x, float y) override { m_next->onMouseWheel(dx, dy, x, y); }
        void onMouseButton(bool down, int button, float x, float y) override {
            if (m_owner.pass(m_source, "mouse " + std::to_string(button), down)) {
                m_next->onMouseButton(down, button, x, y);
            }
        }
        void onMouseMove(float x, float y) override { m_next->onMouseMove(x, y); }
        void onGamepadConnected(int id, bool connected) override;
        void onGamepadButton(int id, bool down, const char* button) override;
        void onGamepadAxis(int id, const char* axis, float value) override;
        void onFocusChanged(bool focused) override { m_next->onFocusChanged(focused); }
        void onMinimisedChanged(bool minimised) override { m_next->onMinimisedChanged(minimised); }
        void onResized(int width, int height) override { m_next->onResized(width, height); }
        void onQuitRequested() override { m_next->onQuitRequested(); }

    private:
        TouchSources& m_owner;
        Source m_source;
        PlatformEventSink* m_next = nullptr;
    };

    TouchSources() : m_file(*this, File), m_window(*this, Window) {}
    TouchSources(const TouchSources&) = delete;
    TouchSources& operator=(const TouchSources&) = delete;

    Door& file(PlatformEventSink& next) { return m_file.into(next); }
    Door& window(PlatformEventSink& next) { return m_window.into(next); }

    // The id a touch of the source is given; -1 when it has none (no id is free when it
    // goes down, or it is not down). Began gives one, a phase that lifts frees it.
    int give(Source source, int id, PlatformTouchPhase phase);
    // The id a pad of the source is given: connects gives one, disconnects frees it. A
    // pad the source has not connected keeps its id. -1 for a pad connected while every
    // id was taken, until it is pulled out: it is left alone.
    int givePad(Source source, int id, bool connects, bool disconnects);

    // Whether a press or release of a key or button ("key a", "mouse 2", "pad 0 a") by
    // the source is passed on: not while the other source holds it down.
    bool pass(Source source, const std::string& what, bool down);
    // A pad pulled out lets go of its buttons, whichever source held them: the pad
    // that takes its id next has them up.
    void letGoOfPad(int id);

private:
    // (source, its id) -> the id given.
    using Given = std::map<std::pair<int, int>, int>;
    // The id given to the source's id: a new one (the lowest from 0 to most that none
    // has) when it begins, freed when it ends; -1 when it has none.
    static int giveFrom(Given& given, Source source, int id, bool begins, bool ends, int most);

    // Touches and pads.
    Given m_given;
    Given m_givenPads;
    // (source, its id) of the pads left alone.
    std::set<std::pair<int, int>> m_padsLeftAlone;
    // The keys and buttons each source holds down.
    std::set<std::string> m_down[2];
    Door m_file;
    Door m_window;
};

#endif
