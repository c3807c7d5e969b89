// CCCommon.h: the engine's log lines and the alert box.
#ifndef ENGINE_PLATFORM_CCCOMMON_H
#define ENGINE_PLATFORM_CCCOMMON_H

#include <cstddef>
#include <string>

// The longest message CCLog prints, terminator included; longer ones are cut.
static const int kMaxLogLen = 16 * 1024;

// Prints "Engine: ", the formatted message and a line break to standard output,
// as one write, so lines from several threads never interleave.
void CCLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// A text from outside (a file name, a script's string, a name read from a
// file) as a log line shows it: each control character as '?', so that it
// stays on its line and cannot forge another.
std::string ccTextForLog(std::string text);

// As CCLog, for a line about a call the engine refused or ignored (a null
// object given, say): when a script made the call, the line ends with the
// script's place, " (called at script/Main.lua:12)", as the installed script
// engine gives it.
void CCLogCall(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// As CCLogCall, for a call a script may make every frame: from a script, a
// fault (the format) is said once for each place in the script that makes it,
// so that a refused call in an update function does not fill the log; from
// the engine's own code (no script place) every time.
void CCLogCallOncePerPlace(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// The scripts' print: the text and a line break, as one write.
void CCLuaLog(const char* pszText);
// The same for text of `size` bytes, zero bytes included.
void CCLuaLog(const char* text, size_t size);

// Every line logged (CCLog, CCLogCall, CCLuaLog) is also written to fd, a file
// the caller opened for appending and keeps open until it sets -1 again. A
// line another thread is writing to the old file is finished before this
// returns, so the caller may close that file at once.
void ccSetLogFile(int fd);

// Writes the last lines logged (up to 8 kB, the oldest first) to fd, with
// nothing but write(2): safe in a signal handler (a crash report).
void ccWriteLogTail(int fd);

// Told of each line CCLog, CCLogCall and CCLuaLog write (text, size bytes, its line
// break included), on the thread that logs it, one call at a time; null for none. An
// input file's expectations watch the log through it. Once set to null, no call is
// in progress and none follows.
using CCLogObserver = void (*)(const char* text, unsigned long size, void* context);
void CCSetLogObserver(CCLogObserver observer, void* context);

// Shows an alert with one "OK" button and returns at once; null texts are shown
// as empty. Implemented by the platform layer.
void CCMessageBox(const char* pszMsg, const char* pszTitle);

#endif
