#include "core/text.hpp"

#include <gtest/gtest.h>

namespace flowsim {
namespace {

// Whatever a user typed or a file held comes back in a message as text a
// terminal shows as it is: no broken character, no control sequence.
TEST(ShownText, BrokenCharactersAndControlsAreShownAsTheirBytes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"FLOW.DAT", "FLOW.DAT"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // well-formed UTF-8 stays
      {"A\xFF"
       "B",
       "A\\xFFB"},
      {"\xC3", "\\xC3"},                    // cut short at the end
      {"\xC3(", "\\xC3("},                  // cut short before an ASCII byte
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},  // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"red \x1B[31m", "red \\x1B[31m"},    // an escape sequence
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m"},  // the C1 control that starts one
      {"bell\x07 del\x7F", "bell\\x07 del\\x7F"},
      {"two\nlines\tand a tab", "two\nlines\tand a tab"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown_text(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace flowsim
