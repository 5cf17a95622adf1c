#pragma once
// The one number format of every value written into a KML document.

#include <string>

// Fixed point with exactly eight decimals, "." as separator whatever the
// locale, no grouping, no blanks:
// - rounded to the nearest 1e-8, halves away from zero, decided on the exact
//   binary value (0.001953125 gives 0.00195313);
// - "-" whenever the sign bit is set, so -0.0 and -1e-9 give -0.00000000;
// - from 1e10 on only 18 significant digits are kept, rounded half away from
//   zero at the 18th; later digit positions are written "0"
//   (12345678901.123456789 gives 12345678901.12345700);
// - from 1e36 on exponent form with four significant digits, rounded half
//   away from zero, and a signed four-digit exponent (1.000E+0036, -2.500E+0040);
// - NaN gives "Nan", infinities "+Inf" and "-Inf".
std::string FloatToKml(double value);
