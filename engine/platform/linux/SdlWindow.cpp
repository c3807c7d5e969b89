// SdlWindow.cpp: the window, its OpenGL ES 2.0 context and its events, on SDL2.
#include "platform/PlatformWindow.h"

#include <SDL.h>

#include "input/CCGamepadDispatcher.h"
#include "platform/CCCommon.h"
#include "platform/linux/RuntimeFolder.h"
#include "platform/linux/SdlKeyNames.h"
#include "support/ccUtf8Check.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

// SDL loads the GL libraries and Mesa's driver with each video start and unloads them at
// its end. Keeping them loaded makes later windows cheap, and lets the leak checker name
// the driver's one-time allocations instead of reporting them from a vanished module.
void pinGraphicsDrivers() {
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    const char* const libraries[] = {
        "libEGL_mesa.so.0", "libEGL.so.1", "libGLESv2.so.2", "libgbm.so.1", "libglapi.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
    };
    for (const char* name : libraries) {
        dlopen(name, RTLD_NOW | RTLD_NODELETE);  // absent libraries are fine
    }
}

void onHangUp(int) { raise(SIGTERM); }

// SDL turns Ctrl+C and SIGTERM into a quit event, after which the run ends as when its
// window closes (the recording, the profile and the log finished); a hang-up (the
// terminal the run started in closed) ended the process where it stood. It now ends
// the run as SIGTERM does. A hang-up that is ignored (nohup) stays ignored, and without
// SDL's SIGTERM handler nothing changes.
void quitOnHangUp() {
    struct sigaction hangUp {};
    struct sigaction terminate {};
    if (sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler != SIG_DFL) return;
    if (sigaction(SIGTERM, nullptr, &terminate) != 0 || terminate.sa_handler == SIG_DFL ||
        terminate.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = onHangUp;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}

void setContextAttributes(const PlatformWindowConfig& config, bool rgb565) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    // SDL's default ES minor is 1; GLX rejects it (GLXBadFBConfig).
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, rgb565 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, rgb565 ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, rgb565 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, rgb565 ? 0 : 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, config.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, config.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
}

// The engine's touch ids: the mouse is 0, fingers take the lowest free id from 1 on
// and keep it until they lift. SDL's own finger ids are 64-bit and not reused.
class FingerTable {
public:
    static constexpr int kSlots = 10;

    int acquire(SDL_TouchID device, SDL_FingerID finger) {
        const int existing = find(device, finger);
        if (existing >= 0) return existing;
        for (int i = 0; i < kSlots; ++i) {
            if (!slots_[i].used) {
                slots_[i] = {true, device, finger};
                return i + 1;
            }
        }
        return -1;
    }
    int find(SDL_TouchID device, SDL_FingerID finger) const {
        for (int i = 0; i < kSlots; ++i) {
            if (slots_[i].used && slots_[i].device == device && slots_[i].finger == finger) {
                return i + 1;
            }
        }
        return -1;
    }
    void release(int id) {
        if (id >= 1 && id <= kSlots) slots_[id - 1].used = false;
    }

private:
    struct Slot {
        bool used = false;
        SDL_TouchID device = 0;
        SDL_FingerID finger = 0;
    };
    std::array<Slot, kSlots> slots_{};
};

// The engine's pad ids: the lowest free from 0, kept while the pad is connected. SDL's
// own instance ids are never reused.
class PadTable {
public:
    ~PadTable() {
        for (const auto& pad : pads_) SDL_GameControllerClose(pad.second.controller);
    }
    // The new pad's id, or -1.
    int open(int deviceIndex) {
        SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
        if (controller == nullptr) return -1;
        const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (pads_.count(instance) != 0) {
            SDL_GameControllerClose(controller);  // one open is enough
            return -1;
        }
        int id = 0;
        while (taken(id)) ++id;
        if (id > CCGamepadDispatcher::kMaxPadId) {
            // The game would refuse its events, and a recording would hold lines no
            // replay takes.
            const char* name = SDL_GameControllerName(controller);
            CCLog("pad '%s' is not used: the game takes %d pads at most (plug it in again once one is out)",
                  name != nullptr ? name : "", CCGamepadDispatcher::kMaxPadId + 1);
            SDL_GameControllerClose(controller);
            return -1;
        }
        pads_[instance] = {id, controller};
        return id;
    }
    // The pad's id, or -1 for a pad not open.
    int find(SDL_JoystickID instance) const {
        const auto it = pads_.find(instance);
        return it != pads_.end() ? it->second.id : -1;
    }
    int close(SDL_JoystickID instance) {
        const auto it = pads_.find(instance);
        if (it == pads_.end()) return -1;
        const int id = it->second.id;
        SDL_GameControllerClose(it->second.controller);
        pads_.erase(it);
        return id;
    }

private:
    bool taken(int id) const {
        for (const auto& pad : pads_) {
            if (pad.second.id == id) return true;
        }
        return false;
    }
    struct Pad {
        int id;
        SDL_GameController* controller;
    };
    std::map<SDL_JoystickID, Pad> pads_;
};

// An axis as -1..1; SDL's range is -32768..32767.
float axisValue(Sint16 raw) { return std::max(-1.0f, static_cast<float>(raw) / 32767.0f); }

// A wheel's notches as the game and a recording take them: at most the most a turn
// reports either way (a driver's huge value would throw a scroll view out of sight, and
// a recording of it would hold a line no replay takes). False for a value that is no
// number: the turn is no turn.
bool wheelNotches(float raw, float& notches) {
    if (!std::isfinite(raw)) return false;
    notches = std::max(-kPlatformMaxWheelNotches, std::min(kPlatformMaxWheelNotches, raw));
    return true;
}

// Typed text as the game and a recording take it: UTF-8, each byte that starts no valid
// sequence read as U+FFFD, and without control characters (Backspace and Return come as
// keys; a line of a recording holds none).
std::string typedText(const char* text) {
    std::string typed;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const std::size_t size = std::strlen(text);
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = ccUtf8SequenceLength(bytes + at, size - at);
        if (length == 0) {
            typed += "\xEF\xBF\xBD";
            ++at;
            continue;
        }
        if (length > 1 || (bytes[at] >= 0x20 && bytes[at] != 0x7F)) typed.append(text + at, length);
        at += length;
    }
    return typed;
}

class SdlWindow final : public PlatformWindow {
public:
    SdlWindow(SDL_Window* window, SDL_GLContext context, bool headless)
        : window_(window), context_(context), headless_(headless) {
        // SDL drops a pad's events while no window has the keyboard, and a headless
        // window never has it: its (virtual) pads would be silent.
        if (headless) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // Without the game-controller system a run has no pads, and carries on.
        gamepads_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!gamepads_) std::fprintf(stderr, "engine: no gamepads: %s\n", SDL_GetError());
        keepWithinLargestSize();
        reported_ = currentSize();
    }

    ~SdlWindow() override {
        pads_.reset();
        if (gamepads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void setFullscreen(bool fullscreen) override {
        if (headless_ || fullscreen == isFullscreen()) return;
        if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            std::fprintf(stderr, "engine: cannot %s full screen: %s\n", fullscreen ? "go" : "leave", SDL_GetError());
            return;
        }
        std::fprintf(stderr, "engine: the window is now %s\n", fullscreen ? "full screen" : "a window");
    }
    bool isFullscreen() const override {
        return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
    }
    void setTitle(const std::string& title) override {
        if (!headless_) SDL_SetWindowTitle(window_, title.c_str());
    }
    void setCursorVisible(bool visible) override {
        if (!headless_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
    bool addGamepadMappings(const std::string& path, std::string& error) override {
        if (!gamepads_) return true;
        if (SDL_GameControllerAddMappingsFromFile(path.c_str()) < 0) {
            error = path + ": cannot read the controller mappings: " + SDL_GetError();
            return false;
        }
        announceMappedPads();
        return true;
    }

    int drawableWidth() const override {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return w;
    }

    int drawableHeight() const override {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return h;
    }

    int windowWidth() const override {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return w;
    }

    int windowHeight() const override {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return h;
    }

    float contentScale() const override {
        int windowW = 0;
        int windowH = 0;
        SDL_GetWindowSize(window_, &windowW, &windowH);
        return windowW > 0 ? static_cast<float>(drawableWidth()) / static_cast<float>(windowW)
                           : 1.0f;
    }

    bool setWindowSize(int width, int height) override {
        if (width < 1 || height < 1) return false;
        if (headless_) {
            // An off-screen surface keeps the size it was made with: a window of the new
            // size takes over the context.
            SDL_Window* resized = SDL_CreateWindow(SDL_GetWindowTitle(window_), 0, 0, width, height,
                                                   SDL_GetWindowFlags(window_) & kRemadeFlags);
            if (resized == nullptr || SDL_GL_MakeCurrent(resized, context_) != 0) {
                std::fprintf(stderr, "engine: cannot make the off-screen surface %dx%d: %s\n", width, height,
                             SDL_GetError());
                if (resized != nullptr) SDL_DestroyWindow(resized);
                SDL_GL_MakeCurrent(window_, context_);
                return false;
            }
            SDL_DestroyWindow(window_);
            window_ = resized;
        } else {
            SDL_SetWindowSize(window_, width, height);
        }
        reported_ = currentSize();
        return reported_.windowW == width && reported_.windowH == height;
    }

    void makeCurrent() override { SDL_GL_MakeCurrent(window_, context_); }
    void swap() override { SDL_GL_SwapWindow(window_); }
    void* glProc(const char* name) override { return SDL_GL_GetProcAddress(name); }
    bool isHeadless() const override { return headless_; }

    void setTextInputActive(bool active) override {
        if (active) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }

    void pollEvents(PlatformEventSink& sink) override {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            handle(event, sink);
        }
    }

private:
    // The platform library announces a pad once, as it is plugged in (or as its
    // controller system starts): one that only the mappings just added make a
    // controller (the player's pad, plugged in before the game started) would never
    // be announced. Those not open yet are announced now; a pad announced twice is
    // opened once.
    void announceMappedPads() {
        for (int device = 0; device < SDL_NumJoysticks(); ++device) {
            if (!SDL_IsGameController(device) || pads_->find(SDL_JoystickGetDeviceInstanceID(device)) >= 0) continue;
            SDL_Event added{};
            added.type = SDL_CONTROLLERDEVICEADDED;
            added.cdevice.which = device;
            SDL_PushEvent(&added);
        }
    }

    // F11, and Alt with Return, in a window.
    bool togglesFullscreen(const SDL_KeyboardEvent& key) const {
        if (headless_) return false;
        const SDL_Scancode code = key.keysym.scancode;
        return code == SDL_SCANCODE_F11 ||
               ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0);
    }

    // A pointer's place in window units as the game and a recording take it: no
    // farther from the window than a line of an input file gives (a drag that left it
    // for the far end of a wide desktop stops there).
    float pointer(float units) const {
        const float reported = contentScale();
        const float scale = reported > 0 ? reported : 1.0f;
        float most = kPlatformMaxPointerOffset / scale;
        while (most * scale > kPlatformMaxPointerOffset) most = std::nextafter(most, 0.0f);
        return std::max(-most, std::min(most, units));
    }

    // The middle and right buttons. An up is reported only for a button reported down:
    // one let go of as the window lost the focus is up already for the game.
    void otherButton(PlatformEventSink& sink, const SDL_MouseButtonEvent& button, bool down) {
        const int number = button.button == SDL_BUTTON_MIDDLE ? 2 : button.button == SDL_BUTTON_RIGHT ? 3 : 0;
        if (number == 0) return;
        const float x = static_cast<float>(button.x);
        const float y = static_cast<float>(button.y);
        lastPointer_ = {x, y};
        if (down ? !buttonsDown_.insert(number).second : buttonsDown_.erase(number) == 0) return;
        sink.onMouseButton(down, number, pointer(x), pointer(y));
    }

    // The platform library lets go of the held keys as the window loses the focus, but
    // not of the mouse's buttons, whose release then goes to the window that has the
    // focus: the game kept a drag of touch 0 (the pointer's every move after was a
    // drag) or a button held, until the button's next click. They are let go here, where
    // the pointer was last: the touch is cancelled, the buttons go up. The library
    // still counts them down until their next release, and reports the pointer's moves
    // with them held: those are moves with no button down for the game.
    void letGoOfTheMouse(PlatformEventSink& sink) {
        if (mouseDown_) {
            mouseDown_ = false;
            letGo_ |= SDL_BUTTON_LMASK;
            touch(sink, PlatformTouchPhase::Cancelled, 0, lastPointer_.first, lastPointer_.second);
        }
        const std::set<int> held = buttonsDown_;
        buttonsDown_.clear();
        for (const int number : held) {
            letGo_ |= number == 2 ? SDL_BUTTON_MMASK : SDL_BUTTON_RMASK;
            sink.onMouseButton(false, number, pointer(lastPointer_.first), pointer(lastPointer_.second));
        }
    }

    void touch(PlatformEventSink& sink, PlatformTouchPhase phase, int id, float x, float y) {
        x = pointer(x);
        y = pointer(y);
        sink.onTouches(phase, 1, &id, &x, &y);
    }

    void handle(const SDL_Event& event, PlatformEventSink& sink) {
        switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touch screens also produce mouse events; the finger events carry them.
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            if (event.button.button != SDL_BUTTON_LEFT) {
                otherButton(sink, event.button, true);
                break;
            }
            mouseDown_ = true;
            lastPointer_ = {static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
            touch(sink, PlatformTouchPhase::Began, 0, static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            lastPointer_ = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
            if (!mouseDown_) {
                if ((event.motion.state & ~letGo_) == 0) {
                    sink.onMouseMove(pointer(static_cast<float>(event.motion.x)),
                                     pointer(static_cast<float>(event.motion.y)));
                }
                break;
            }
            touch(sink, PlatformTouchPhase::Moved, 0, static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            if (event.button.button >= SDL_BUTTON_LEFT && event.button.button <= SDL_BUTTON_RIGHT) {
                letGo_ &= ~static_cast<Uint32>(SDL_BUTTON(event.button.button));
            }
            if (event.button.button != SDL_BUTTON_LEFT) {
                otherButton(sink, event.button, false);
                break;
            }
            if (!mouseDown_) break;
            mouseDown_ = false;
            touch(sink, PlatformTouchPhase::Ended, 0, static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            break;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            // A "natural" scrolling setting flips the wheel; the game hears the
            // direction the player turned it.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            float dx = 0;
            float dy = 0;
            if (!wheelNotches(event.wheel.preciseX * flip, dx) || !wheelNotches(event.wheel.preciseY * flip, dy)) break;
            sink.onMouseWheel(dx, dy, pointer(static_cast<float>(event.wheel.mouseX)),
                              pointer(static_cast<float>(event.wheel.mouseY)));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // A mouse turned into touches by SDL: the mouse events already reported it.
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            int windowW = 0;
            int windowH = 0;
            SDL_GetWindowSize(window_, &windowW, &windowH);
            const float x = event.tfinger.x * static_cast<float>(windowW);
            const float y = event.tfinger.y * static_cast<float>(windowH);
            if (event.type == SDL_FINGERDOWN) {
                const int id = fingers_.acquire(event.tfinger.touchId, event.tfinger.fingerId);
                if (id > 0) touch(sink, PlatformTouchPhase::Began, id, x, y);
            } else {
                const int id = fingers_.find(event.tfinger.touchId, event.tfinger.fingerId);
                if (id <= 0) break;
                if (event.type == SDL_FINGERMOTION) {
                    touch(sink, PlatformTouchPhase::Moved, id, x, y);
                } else {
                    fingers_.release(id);
                    touch(sink, PlatformTouchPhase::Ended, id, x, y);
                }
            }
            break;
        }
        case SDL_TEXTINPUT: {
            const std::string typed = typedText(event.text.text);
            if (!typed.empty()) sink.onTextInput(typed.c_str());
            break;
        }
        case SDL_TEXTEDITING:
            sink.onTextEditing(event.edit.text);
            break;
        case SDL_KEYUP:
            if (swallowed_.erase(event.key.keysym.scancode) != 0) break;
            if (const char* name = keyNameOfScancode(event.key.keysym.scancode)) sink.onKeyboardKey(false, name);
            break;
        case SDL_KEYDOWN:
            // A repeat of a key that went down as the game's (Return held, then Alt)
            // is still the game's.
            if (togglesFullscreen(event.key) &&
                (event.key.repeat == 0 || swallowed_.count(event.key.keysym.scancode) != 0)) {
                // The window's own keys: the game hears neither their press nor
                // their release.
                swallowed_.insert(event.key.keysym.scancode);
                if (event.key.repeat == 0) setFullscreen(!isFullscreen());
                break;
            }
            if (swallowed_.count(event.key.keysym.scancode) != 0) break;
            if (const char* name = keyNameOfScancode(event.key.keysym.scancode)) sink.onKeyboardKey(true, name);
            switch (event.key.keysym.sym) {
            case SDLK_BACKSPACE:
                sink.onKey(PlatformKey::Backspace);
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                sink.onKey(PlatformKey::Return);
                break;
            case SDLK_ESCAPE:
            case SDLK_AC_BACK:
                // A key held down repeats: the keypad's keys are clicks, one a press.
                if (event.key.repeat == 0) sink.onKey(PlatformKey::Back);
                break;
            case SDLK_MENU:
            case SDLK_APPLICATION:
            case SDLK_F1:
                if (event.key.repeat == 0) sink.onKey(PlatformKey::Menu);
                break;
            default:
                break;
            }
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                sink.onFocusChanged(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                letGoOfTheMouse(sink);
                sink.onFocusChanged(false);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                sink.onMinimisedChanged(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                sink.onMinimisedChanged(false);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                keepWithinLargestSize();
                // Reported once a change: a size the view was given already (a file's
                // resize) or told of in this pass of events is no change.
                const Size now = currentSize();
                if (now == reported_) break;
                reported_ = now;
                sink.onResized(now.windowW, now.windowH);
                break;
            }
            default:
                break;
            }
            break;
        case SDL_QUIT:
            sink.onQuitRequested();
            break;
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
            // A file or text dragged onto the window: the game takes none, and the
            // library hands the name over to be freed.
            SDL_free(event.drop.file);
            break;
        case SDL_CONTROLLERDEVICEADDED: {
            // Headless runs are tests and replays: they take no pad of the
            // machine's, only the virtual ones a test attaches.
            if (headless_ && !SDL_JoystickIsVirtual(event.cdevice.which)) break;
            const int id = pads_->open(event.cdevice.which);
            if (id >= 0) sink.onGamepadConnected(id, true);
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const int id = pads_->close(event.cdevice.which);
            if (id >= 0) sink.onGamepadConnected(id, false);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int id = pads_->find(event.cbutton.which);
            const char* button =
                SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(event.cbutton.button));
            if (id >= 0 && button != nullptr) sink.onGamepadButton(id, event.type == SDL_CONTROLLERBUTTONDOWN, button);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const int id = pads_->find(event.caxis.which);
            const char* axis = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(event.caxis.axis));
            if (id >= 0 && axis != nullptr) sink.onGamepadAxis(id, axis, axisValue(event.caxis.value));
            break;
        }
        default:
            break;
        }
    }

    // A window made larger than a window may be (by a window manager that ignores
    // the largest size the window asks for, or by another program) is brought back
    // within it: GL draws nothing past it, and a recording of that size would hold a
    // resize line no replay takes. The largest counts the surface's pixels, which a
    // content scale above 1 makes more than the window's units.
    void keepWithinLargestSize() {
        const Size size = currentSize();
        const int largestW = platformLargestWindowSide(size.windowW, size.drawableW);
        const int largestH = platformLargestWindowSide(size.windowH, size.drawableH);
        // Asked again only when it changes (the content scale did): the request
        // is the window manager's to carry out, and may move the window.
        if (largestW != largestW_ || largestH != largestH_) {
            largestW_ = largestW;
            largestH_ = largestH;
            SDL_SetWindowMaximumSize(window_, largestW, largestH);
        }
        if (size.windowW <= largestW && size.windowH <= largestH) return;
        SDL_SetWindowSize(window_, std::min(size.windowW, largestW), std::min(size.windowH, largestH));
    }

    // The window's size in units and its surface's in pixels.
    struct Size {
        int windowW = 0;
        int windowH = 0;
        int drawableW = 0;
        int drawableH = 0;
        bool operator==(const Size& other) const {
            return windowW == other.windowW && windowH == other.windowH && drawableW == other.drawableW &&
                   drawableH == other.drawableH;
        }
    };
    Size currentSize() const {
        Size size;
        SDL_GetWindowSize(window_, &size.windowW, &size.windowH);
        SDL_GL_GetDrawableSize(window_, &size.drawableW, &size.drawableH);
        return size;
    }
    // What a headless window made anew at another size keeps of the old one.
    static constexpr Uint32 kRemadeFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;

    SDL_Window* window_;
    SDL_GLContext context_;
    bool headless_;
    // The size the view was last told of.
    Size reported_;
    // The largest size asked of the window manager, in window units.
    int largestW_ = kPlatformWindowMaxSide;
    int largestH_ = kPlatformWindowMaxSide;
    bool mouseDown_ = false;
    // The middle (2) and right (3) buttons reported down, and where the pointer was
    // last reported, in window units.
    std::set<int> buttonsDown_;
    std::pair<float, float> lastPointer_{0.0f, 0.0f};
    // The buttons let go of as the focus went (SDL_BUTTON masks), until the library
    // reports their release.
    Uint32 letGo_ = 0;
    FingerTable fingers_;
    bool gamepads_ = false;
    std::unique_ptr<PadTable> pads_ = std::make_unique<PadTable>();
    // Keys whose press the window took for itself, until they are let go.
    std::set<int> swallowed_;
};

// Room kept above a fitted window for the title bar and frame the window manager adds;
// their real size is only known once the window is on screen.
constexpr int kFrameAllowance = 48;

struct Placement {
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int width = 0;
    int height = 0;
};

// The window's size and place: as asked, or scaled down (keeping its shape) to fit the
// display's usable area with the frame allowance, centred in that area.
Placement placeWindow(const PlatformWindowConfig& config) {
    Placement place;
    place.width = config.width;
    place.height = config.height;
    if (config.headless) return place;
    SDL_Rect bounds{};
    if (config.fullscreen && SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
        // Already the display's size and place: without a window manager to carry out the
        // fullscreen request, the window still covers the display.
        return {bounds.x, bounds.y, bounds.w, bounds.h};
    }
    if (!config.fitToDisplay) return place;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= kFrameAllowance) {
        return place;
    }
    const double roomW = usable.w;
    const double roomH = usable.h - kFrameAllowance;
    const double scale = std::min({1.0, roomW / config.width, roomH / config.height});
    place.width = std::max(1, static_cast<int>(config.width * scale));
    place.height = std::max(1, static_cast<int>(config.height * scale));
    place.x = usable.x + (usable.w - place.width) / 2;
    place.y = usable.y + (usable.h - place.height + kFrameAllowance) / 2;
    return place;
}

// The game's icon on the window, for the title bar and the task switcher; SDL copies the
// pixels, so the surface only borrows them.
void setIcon(SDL_Window* window, const PlatformWindowConfig& config) {
    if (config.icon.empty()) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(config.icon.data()), config.iconWidth, config.iconHeight, 32,
        config.iconWidth * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

SDL_Window* createWindow(const PlatformWindowConfig& config, bool rgb565, SDL_GLContext& context,
                         std::string& error) {
    setContextAttributes(config, rgb565);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.headless) {
        flags |= SDL_WINDOW_HIDDEN;
    } else {
        // The view follows a new size (its resolution policy is applied again).
        if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    const Placement place = placeWindow(config);
    SDL_Window* window =
        SDL_CreateWindow(config.title.c_str(), place.x, place.y, place.width, place.height, flags);
    if (window == nullptr) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return nullptr;
    }
    setIcon(window, config);
    // The player cannot make it larger than a window may be (where the window manager
    // honours it).
    SDL_SetWindowMaximumSize(window, kPlatformWindowMaxSide, kPlatformWindowMaxSide);
    context = SDL_GL_CreateContext(window);
    if (context == nullptr || SDL_GL_MakeCurrent(window, context) != 0) {
        error = std::string("cannot create an OpenGL ES 2.0 context: ") + SDL_GetError();
        if (context != nullptr) SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        context = nullptr;
        return nullptr;
    }
    return window;
}

}  // namespace

std::unique_ptr<PlatformWindow> openPlatformWindow(const PlatformWindowConfig& config,
                                                   std::string& error) {
    // SDL (Wayland, EGL) complains and some drivers refuse to start without a runtime
    // folder; a headless run from a bare shell or CI often has none.
    ensureRuntimeFolder();
    pinGraphicsDrivers();
    if (config.headless) {
        // Off-screen: an EGL pbuffer through Mesa, no display server needed. Over any
        // SDL_VIDEODRIVER of the environment, which a plain hint would give way to: a
        // shell's x11 would open a window on its display, or fail without one.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return nullptr;
    }
    quitOnHangUp();
    SDL_GLContext context = nullptr;
    SDL_Window* window = createWindow(config, config.rgb565, context, error);
    if (window == nullptr && config.rgb565) {
        // Not every driver offers a 16-bit configuration; full colour draws the same.
        std::fprintf(stderr, "engine: %s; retrying with 8-bit colour\n", error.c_str());
        window = createWindow(config, false, context, error);
    }
    if (window == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The display link paces the frames; waiting for the vertical blank as well would
    // halve the rate whenever the two drift apart.
    SDL_GL_SetSwapInterval(0);
    // SDL starts with text input on; it is switched on when a text field attaches.
    SDL_StopTextInput();
    return std::make_unique<SdlWindow>(window, context, config.headless);
}

bool platformDisplayAvailable(std::string& why) {
    why.clear();
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && chosen[0] != '\0') return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 != nullptr && x11[0] != '\0';
    const bool hasWayland = wayland != nullptr && wayland[0] != '\0';
    if (!hasX11 && !hasWayland) return false;
    ensureRuntimeFolder();
    // Left alone, SDL would quietly take its off-screen driver when the display is gone.
    bool opened = false;
    for (const char* driver : {"x11", "wayland"}) {
        if ((std::strcmp(driver, "x11") == 0 && !hasX11) ||
            (std::strcmp(driver, "wayland") == 0 && !hasWayland)) {
            continue;
        }
        if (SDL_VideoInit(driver) == 0) {
            SDL_VideoQuit();
            opened = true;
            break;
        }
    }
    if (opened) return true;
    why = std::string("cannot open the display ") +
          (hasX11 ? std::string("DISPLAY=") + x11 : std::string()) + (hasX11 && hasWayland ? " or " : "") +
          (hasWayland ? std::string("WAYLAND_DISPLAY=") + wayland : std::string());
    return false;
}

void platformShowMessage(const char* title, const char* message) {
    // SDL's message box waits for a click, which would stop a headless run for good.
    // Through the log, the alert is also in the run's log file and an input file's
    // expect lines see it.
    // The texts come from scripts: each line of the message is a log line of its own that
    // starts with the title, and other control characters show as '?', so that an alert
    // cannot forge a line of the log (a "[LUA ERROR]", a restart).
    const std::string head = title != nullptr ? ccTextForLog(title) : std::string();
    if (message == nullptr) {
        CCLog("%s", head.c_str());
        return;
    }
    const std::string text = message;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        CCLog("%s%s%s", head.c_str(), title != nullptr ? ": " : "", ccTextForLog(line).c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
}
