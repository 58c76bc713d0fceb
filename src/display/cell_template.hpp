// The cell template of the output listing, "##  ##  ##.##^^^^  ##.##^^^^  ##.##^^^^":
// I and J in two-character fields, then U, V and P in the exponent form, each
// field two blanks from the one before.
#pragma once

#include <string>

#include "core/numbers.hpp"

namespace flowsim {

// A whole number right-aligned in two characters, blank-filled on the left. A
// number that needs more than two characters is written in full with "%" in
// front of it ("%100"), and everything behind it moves right.
std::string whole_number_field(long value);

// One cell line: 39 characters while I and J fit their fields.
std::string cell_line(long I, long J, Real U, Real V, Real P);

}  // namespace flowsim
