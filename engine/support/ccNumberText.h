// ccNumberText.h: the text form of numbers read from property lists and kept in
// the settings store, whether a text is one, and reading one.
#pragma once

#include <locale.h>

#include <string>

// The shortest digits that read back to the same double, written out without
// an exponent: 770 -> "770", 1500.0 -> "1500", 0.1 -> "0.1", 1e-7 ->
// "0.0000001", -2.5 -> "-2.5". Readers take these numbers with atoi, strtol
// and atof alike, and the integer ones stop at an exponent ("7.7e+02" reads
// as 7), so no exponent is ever written. Not-a-number and the infinities are
// "nan", "inf" and "-inf".
std::string ccPlainRealText(double value);

// Whether the text is one number and nothing else, blanks around it allowed:
// strtod (whole: strtol, base 10) reads all of it. Out of range counts as a
// number; "" and null are none. The readers of hand-written files say so when
// a value is not one, since atof and atoi read "12px" as 12 and "ten" as 0.
bool ccIsNumberText(const char* text, bool whole);

// strtod and strtof as they read in the "C" locale, whatever locale a script set
// (os.setlocale): the numbers of files, recordings and the engine's own texts are
// written with a point, which a locale with a decimal comma would stop at ("1.5"
// read as 1). Same arguments and answers as the C library's otherwise.
double ccReadReal(const char* text, char** end = nullptr);
float ccReadFloat(const char* text, char** end = nullptr);

// While it lives, printf-style formatting on this thread writes numbers as the
// "C" locale does ("0.5", not "0,5"), whatever locale a script set: the
// engine's log lines and messages read the same everywhere, and numbers in
// them read back with ccReadReal. Scopes nest; the thread's locale comes back
// when the scope ends.
class ccCNumbersScope {
public:
    ccCNumbersScope();
    ~ccCNumbersScope();
    ccCNumbersScope(const ccCNumbersScope&) = delete;
    ccCNumbersScope& operator=(const ccCNumbersScope&) = delete;

private:
    locale_t m_previous;  // null when the "C" locale could not be made
};
