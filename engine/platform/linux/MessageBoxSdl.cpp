// MessageBoxSdl.cpp: the blocking alert on SDL's message box.
#include "platform/linux/MessageBoxSdl.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/EAGLView.h"

namespace {

// Drivers that show nothing on a screen: an alert there could never be dismissed
// and would stop the run for good.
bool driverShowsNothing(const char* driver) {
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
           std::strcmp(driver, "dummy") == 0;
}

}  // namespace

bool platformCanShowBlockingAlert() {
    if (EAGLView::isHeadless() || EAGLView::sharedEGLView() == nullptr) return false;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    if (driverShowsNothing(SDL_GetCurrentVideoDriver())) return false;
    return SDL_GL_GetCurrentWindow() != nullptr;
}

bool platformShowBlockingAlert(const char* title, const char* message, const char* button) {
    if (!platformCanShowBlockingAlert()) return false;
    SDL_MessageBoxButtonData buttons[1] = {};
    buttons[0].flags =
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[0].buttonid = 0;
    buttons[0].text = button != nullptr ? button : "OK";
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    // Modal to the game's window, so it shows above it.
    box.window = SDL_GL_GetCurrentWindow();
    box.title = title != nullptr ? title : "";
    box.message = message != nullptr ? message : "";
    box.numbuttons = 1;
    box.buttons = buttons;
    // A window created moments ago may not be mapped yet; let the display catch up.
    SDL_PumpEvents();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        // Wayland without a helper program, for example: the log already has the text.
        std::fprintf(stderr, "engine: the alert could not be shown: %s\n", SDL_GetError());
        return false;
    }
    return true;
}
