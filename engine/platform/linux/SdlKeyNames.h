// SdlKeyNames.h: the engine's key names of SDL's scancodes, which name a key by
// where it is, not by what the keyboard's layout prints on it.
#pragma once

// The key's name (one of CCKeyboardDispatcher::keyNames()), or null for a key the
// engine has no name for.
const char* keyNameOfScancode(int scancode);
