// The one form in which the system writes numbers to the screen, the printer
// and its files, and the zone step of the listings.
#pragma once

#include <string>

#include "core/numbers.hpp"

namespace flowsim {

// A sign position (a blank for zero and positive values, "-" for negative
// ones), the digits of the value rounded to 7 significant digits with trailing
// zeros dropped, and one blank. Fixed form (.5, .0000001, 1000000) while the
// last digit kept is at 10^-7 or above and at most 7 digits stand before the
// point; exponent form (1E+07, 1.234568E+07, 1E-08) otherwise. Zero is " 0 ".
// Values that are not finite are written " INF ", "-INF " and " NAN ", so an
// unstable run still lists readably.
std::string number_form(Real value);
// A 16-bit integer in the same form: " 5 ", "-32768 ".
std::string number_form(Int16 value);
// The cycle counter in the same form: " 40000 ".
std::string number_form(Int32 value);
// The number form without its sign position and trailing blank, for a value
// inside a sentence: ".25", "-1.5", "INF".
std::string bare_number_form(Real value);

// The nine characters of the exponent form of the cell template: a sign
// position, one digit, ".", two digits, "E", the exponent's sign and two
// digits (" 1.25E+01", "-1.23E-02", " 0.00E+00"). The mantissa is rounded to
// three significant digits, a following digit of 5 or more rounding up, judged
// on the exact value of the single-precision number (1.125 gives 1.13,
// 9.995 stored as 9.99499988... gives 9.99). Non-finite values give " INF     ",
// "-INF     " and " NAN     ".
std::string exponent_form(Real value);

// Appends the blanks of a zone step to `line`: up to the start of the next
// 14-column print zone (columns 15, 29, 43, 57, 71, ...), at least one blank,
// 14 when the next column is itself a zone start.
void zone_step(std::string& line);

}  // namespace flowsim
