// Numbers in the export files: the shortest decimal text that reads back as
// the same single-precision value (at most 9 significant digits), as numpy,
// spreadsheets and the VTK reader take it. Infinities and NaN are written
// inf, -inf and nan.
#pragma once

#include <charconv>
#include <string>

#include "core/numbers.hpp"

namespace flowsim {

// The longest text a Real can take: "-1.17549435e-38".
inline constexpr std::size_t kMaxRealText = 16;

// Writes the text of `value` at `out` and returns the end of it.
inline char* put_real(char* out, Real value) {
  return std::to_chars(out, out + kMaxRealText, value).ptr;
}

inline std::string real_text(Real value) {
  char text[kMaxRealText];
  return std::string(text, put_real(text, value));
}

}  // namespace flowsim
