// ccDevMode.h: whether the game runs for its developer (game --dev): scripts'
// print reaches standard output, and script errors are shown on screen.
#ifndef ENGINE_SUPPORT_CCDEVMODE_H
#define ENGINE_SUPPORT_CCDEVMODE_H

void ccSetDevMode(bool on);

// Asked on every call into a script: a load and a test, inline.
extern bool g_ccDevMode;
inline bool ccDevMode() { return g_ccDevMode; }

#endif
