// DesktopInput.h: what a window reports of the keyboard beyond typing, of the mouse
// beyond touch 0, and of gamepads (or an input file's lines of them), to the
// director's dispatchers. Points are window pixels, origin top left, as for touches.
#ifndef ENGINE_PLATFORM_DESKTOPINPUT_H
#define ENGINE_PLATFORM_DESKTOPINPUT_H

#include "base/CCGeometry.h"

class PlatformWindow;

namespace desktop_input {

// toLayers false: a text field has the keyboard; the key is only tracked as down or up.
void key(bool down, const char* name, bool toLayers);
void mouseWheel(float dx, float dy, float x, float y);
void mouseButton(bool down, int button, float x, float y);
void mouseMove(float x, float y);
void gamepadConnected(int id, bool connected);
void gamepadButton(int id, bool down, const char* button);
void gamepadAxis(int id, const char* axis, float value);

// Adds the controller mappings of the game folder's gamecontrollerdb.txt to the
// window's, when the file is there; a file that cannot be read, or that is no
// regular file (a FIFO, a folder, a device), is logged and left alone.
// A larger file is refused unread (the list of every known pad is under a megabyte).
void loadGamepadMappings(PlatformWindow& window);
constexpr long long kMaxGamepadMappingsBytes = 8LL * 1024 * 1024;

// The design point (origin bottom left) shown at the window pixel, as a touch there
// gives it.
CCPoint designPointOfPixel(float x, float y);

}  // namespace desktop_input

#endif
