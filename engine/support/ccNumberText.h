// ccNumberText.h: the text form of numbers read from property lists and kept in
// the settings store.
#pragma once

#include <string>

// The shortest digits that read back to the same double, written out without
// an exponent: 770 -> "770", 1500.0 -> "1500", 0.1 -> "0.1", 1e-7 ->
// "0.0000001", -2.5 -> "-2.5". Readers take these numbers with atoi, strtol
// and atof alike, and the integer ones stop at an exponent ("7.7e+02" reads
// as 7), so no exponent is ever written. Not-a-number and the infinities are
// "nan", "inf" and "-inf".
std::string ccPlainRealText(double value);
