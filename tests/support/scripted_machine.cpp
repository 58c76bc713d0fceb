#include "support/scripted_machine.hpp"

namespace flowsim::testing {

const Font& test_font() {
  static const Font font = Font::load_default();
  return font;
}

}  // namespace flowsim::testing
