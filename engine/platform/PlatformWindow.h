// PlatformWindow.h: seam between the GL surface view and the windowing library.
// No type of the windowing library appears here; engine/platform/linux/ implements it.
#pragma once

#include <memory>
#include <string>
#include <vector>

// The largest side of a window, in window units: the platform library makes no window
// larger, GL draws into no larger viewport, and --size and an input file's resize line
// give no larger one.
constexpr int kPlatformWindowMaxSide = 16384;

// The largest a window's side may be, in window units, where that side is `units`
// window units and `pixels` pixels of its surface now: at a content scale above 1
// (pixels > units) its surface reaches kPlatformWindowMaxSide pixels before the
// window reaches kPlatformWindowMaxSide units, and GL draws nothing past that.
inline int platformLargestWindowSide(int units, int pixels) {
    if (units <= 0 || pixels <= units) return kPlatformWindowMaxSide;
    return static_cast<int>(static_cast<long long>(kPlatformWindowMaxSide) * units / pixels);
}

// The farthest a pointer (the mouse, a finger) is reported from the window's top left
// either way, in window pixels: a drag that leaves the window goes on past its edges,
// and an input file's line gives no farther.
constexpr float kPlatformMaxPointerOffset = 16384;

// The most notches one turn of the wheel reports either way: an input file's wheel
// line gives no more.
constexpr float kPlatformMaxWheelNotches = 1000;

struct PlatformWindowConfig {
    int width = 640;   // window size in screen units
    int height = 1136;
    bool headless = false;  // no display: render into an off-screen surface
    bool rgb565 = false;    // 16-bit colour; otherwise 8 bits per channel with alpha
    int depthBits = 0;
    int stencilBits = 0;
    std::string title = "game";
    // width x height is the shape wanted: on a display whose usable area (less room for
    // the window's title bar) is smaller, the window is scaled down to fit, keeping it.
    bool fitToDisplay = false;
    // Covers the whole display (at its own resolution) instead.
    bool fullscreen = false;
    // Whether the player may resize the window.
    bool resizable = true;
    // The window's icon: iconWidth x iconHeight RGBA pixels (straight alpha, rows from the
    // top); none when empty.
    std::vector<unsigned char> icon;
    int iconWidth = 0;
    int iconHeight = 0;
};

enum class PlatformTouchPhase { Began, Moved, Ended, Cancelled };

// Whether the touch is over after this phase: it lifted, or the system took it away.
inline bool touchPhaseLifts(PlatformTouchPhase phase) {
    return phase == PlatformTouchPhase::Ended || phase == PlatformTouchPhase::Cancelled;
}

// Window units (what the window reports touches in) against window pixels (what the
// surface, the GL view, input files and recordings count in): pixels = units x scale.
// Every conversion between the two goes through here, so that a touch played from a
// file lands on the pixel a recorded one came from.
class WindowScale {
public:
    // A scale that is not above 0 (a window that reports none) counts as 1.
    explicit WindowScale(float pixelsPerUnit) : m_scale(pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f) {}
    float toPixels(float units) const { return units * m_scale; }
    float toUnits(float pixels) const { return pixels / m_scale; }

private:
    float m_scale;
};

// Keys the engine reacts to. Printable text arrives as text input, not as keys.
// Back and Menu are the keypad's keys (Escape or the keyboard's Back key; the Menu or
// Application key, or F1); a key held down reports them once.
enum class PlatformKey { Backspace, Return, Back, Menu };

// Receives what the window reports while its events are pumped: the one door input
// takes into the engine (the ways in, and who may use each, are tabled in
// InputPlayback.h). Touch points are in window units (WindowScale), origin top left;
// ids are small integers that stay the same from the touch's beginning to its end (the
// mouse is touch 0). A new kind of event is one more function here.
class PlatformEventSink {
public:
    virtual ~PlatformEventSink() = default;
    virtual void onTouches(PlatformTouchPhase phase, int count, const int ids[], const float xs[],
                           const float ys[]) = 0;
    virtual void onTextInput(const char* utf8) = 0;
    virtual void onTextEditing(const char* utf8) = 0;
    virtual void onKey(PlatformKey key) = 0;
    // Every key, by its layout-free name (CCKeyboardDispatcher::keyNames()); a key
    // held down reports downs again. The keys above are reported here too.
    virtual void onKeyboardKey(bool down, const char* name) = 0;
    // The mouse beyond touch 0, points in window units as for touches: the wheel in
    // notches (dy > 0 away from the player, dx > 0 to the right), buttons 2 (middle)
    // and 3 (right), and moves while no button is down.
    virtual void onMouseWheel(float dx, float dy, float x, float y) = 0;
    virtual void onMouseButton(bool down, int button, float x, float y) = 0;
    virtual void onMouseMove(float x, float y) = 0;
    // Game controllers: id 0 for the first one connected, then 1, ... (an id is
    // taken again once its pad is gone); buttons and axes by their standard names
    // (CCGamepadDispatcher), axis values -1..1 as read, dead zone not applied.
    virtual void onGamepadConnected(int id, bool connected) = 0;
    virtual void onGamepadButton(int id, bool down, const char* button) = 0;
    virtual void onGamepadAxis(int id, const char* axis, float value) = 0;
    virtual void onFocusChanged(bool focused) = 0;
    virtual void onMinimisedChanged(bool minimised) = 0;
    // The window's size changed to width x height window units; the window reports the
    // size it now has (also when only its surface's changed, with the display's scale),
    // an input file the size its window is to take.
    virtual void onResized(int width, int height) = 0;
    virtual void onQuitRequested() = 0;
};

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;

    // The GL surface in pixels.
    virtual int drawableWidth() const = 0;
    virtual int drawableHeight() const = 0;
    // Pixels per window unit (1 unless the display scales).
    virtual float contentScale() const = 0;
    // The window's size in window units.
    virtual int windowWidth() const = 0;
    virtual int windowHeight() const = 0;

    virtual void makeCurrent() = 0;
    virtual void swap() = 0;
    // Entry point of a GL function, or null; the extension functions are not exported
    // by the GL library itself and must be fetched through the context.
    virtual void* glProc(const char* name) = 0;

    // Delivers every pending event to the sink; never blocks.
    virtual void pollEvents(PlatformEventSink& sink) = 0;
    // Text input events are only reported while active.
    virtual void setTextInputActive(bool active) = 0;
    virtual bool isHeadless() const = 0;

    // Makes the window width x height window units, as an input file's resize line asks
    // (headless, the off-screen surface is made anew at that size); false when it cannot
    // be, and the window keeps its size. The window reports no change it was asked for.
    virtual bool setWindowSize(int width, int height) = 0;

    // Headless these do nothing. F11 and Alt+Enter toggle full screen themselves.
    virtual void setFullscreen(bool fullscreen) { (void)fullscreen; }
    virtual bool isFullscreen() const { return false; }
    virtual void setTitle(const std::string& title) { (void)title; }
    virtual void setCursorVisible(bool visible) { (void)visible; }
    // Adds the controller mappings of a gamecontrollerdb.txt file; false with the
    // reason in error when it cannot be read.
    virtual bool addGamepadMappings(const std::string& path, std::string& error) {
        (void)path;
        (void)error;
        return true;
    }
};

// Opens a window with a current OpenGL ES 2.0 context. Null with a message in error
// when no window or context can be made.
std::unique_ptr<PlatformWindow> openPlatformWindow(const PlatformWindowConfig& config,
                                                   std::string& error);

// Whether windows can be shown on a display. When DISPLAY or WAYLAND_DISPLAY names a
// display that cannot be opened, false with the reason in one line in why; false with
// why empty when no display is named at all. A video driver chosen through the
// environment (SDL_VIDEODRIVER) is taken as it is: true.
bool platformDisplayAvailable(std::string& why);

// Shows a message without waiting for the user: the process never blocks on it.
void platformShowMessage(const char* title, const char* message);

// Writes tightly packed RGBA rows (bottom row first, as glReadPixels gives them) as a PNG.
bool platformWritePng(const std::string& path, int width, int height,
                      const unsigned char* rgbaBottomUp, std::string& error);
