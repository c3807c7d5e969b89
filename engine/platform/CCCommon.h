// CCCommon.h: the engine's log lines and the alert box.
#ifndef ENGINE_PLATFORM_CCCOMMON_H
#define ENGINE_PLATFORM_CCCOMMON_H

// The longest message CCLog prints, terminator included; longer ones are cut.
static const int kMaxLogLen = 16 * 1024;

// Prints "Engine: ", the formatted message and a line break to standard output,
// as one write, so lines from several threads never interleave.
void CCLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// The scripts' print: the text and a line break, as one write.
void CCLuaLog(const char* pszText);

// Shows an alert with one "OK" button and returns at once; null texts are shown
// as empty. Implemented by the platform layer.
void CCMessageBox(const char* pszMsg, const char* pszTitle);

#endif
