// ccLogOnce.h: log lines about a data file's mistakes, each said once.
#pragma once

// As CCLog, but a line already logged is not logged again: a widget, particle
// system or animation that a scene builds every frame from a faulty file must
// not repeat the same line every frame. Give the file and the mistake in the
// line (that is what tells two lines apart). The record is shared by every
// thread and kept within a bound: past 1,024 lines it starts again, so a line
// may then be said once more. True when the line was logged.
bool CCLogOnce(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Forgets every line said, so that each is logged again once (after the files
// changed, or between the cases of a test).
void CCLogOnceForgetAll();
