// The cell template of the output listing, "##  ##  ##.##^^^^  ##.##^^^^  ##.##^^^^":
// I and J in two-character fields, then U, V and P in the exponent form, each
// field two blanks from the one before.
#pragma once

#include <string>
#include <string_view>

#include "core/numbers.hpp"

namespace flowsim {

// A whole number right-aligned in `width` characters, blank-filled on the
// left. A number that needs more characters is written in full with "%" in
// front of it ("%100"), and everything behind it moves right.
std::string whole_number_field(long value, int width = 2);

// One cell line: 39 characters while I and J fit their two-character fields;
// 2 * (width - 2) more with wider index fields.
std::string cell_line(long I, long J, Real U, Real V, Real P, int width = 2);

// The width of the I and J fields of a listing whose largest index is
// `largest`: 2 up to 99, so that the listings of those grids keep their exact
// layout; the number of its digits beyond, so that no index overflows its
// field.
int index_field_width(long largest);

// The heading of the I and J columns for fields of `width` (" I   J" for 2),
// followed by `rest`, the heading of the U, V and P columns.
std::string index_heading(int width, std::string_view rest);

}  // namespace flowsim
