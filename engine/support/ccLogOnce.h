// ccLogOnce.h: log lines about the mistakes of data files, each said once.
#pragma once

#include <string>

// As CCLog, but a line already logged is not logged again: a widget, particle
// system or animation that a scene builds every frame from a faulty file must
// not repeat the same line every frame. Give the file and the mistake in the
// line (that is what tells two lines apart). The record is shared by every
// thread and kept within a bound: past 1,024 lines it starts again, so a line
// may then be said once more. True when the line was logged.
bool CCLogOnce(const char* format, ...) __attribute__((format(printf, 1, 2)));

// As CCLogOnce, for a file a call asked for (a texture, a sheet, a font): the line
// is told apart from others without the place, and when a script made the call
// that says it, it ends with the script's place as CCLogCall gives it, so that
// the log says which of the game's calls asked for the file.
bool CCLogCallOnce(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Forgets every line said, so that each is logged again once (after the files
// changed, or between the cases of a test).
void CCLogOnceForgetAll();

// The lines about one read of one data file, each said with CCLogOnce. A file
// with a mistake in every record must not bury the log: past kMaxLines lines a
// read only counts its mistakes, and says how many more there were when it
// ends (when this object goes). Used on one thread at a time.
class CCDataFileLog {
public:
    static constexpr int kMaxLines = 20;

    // Every line starts with the prefix and ": ", as in
    // "CCSpriteFrameCache: images/ui.plist: frame "a.png" ...".
    explicit CCDataFileLog(std::string prefix);
    ~CCDataFileLog();

    CCDataFileLog(const CCDataFileLog&) = delete;
    CCDataFileLog& operator=(const CCDataFileLog&) = delete;

    void say(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The mistakes said or counted so far.
    int mistakes() const { return m_mistakes; }

private:
    std::string m_prefix;
    int m_mistakes = 0;
};
