// The number reader under arbitrary text, against the two other readers of
// numbers: the file's item reader and the setup's leading-number reader.
#include <cmath>
#include <cstring>

#include "core/errors.hpp"
#include "fuzz/fuzz_checks.hpp"
#include "platform/files.hpp"
#include "setup/value_lines.hpp"

namespace flowsim::fuzz {

std::string check_number(std::string_view text) {
  Real value = 0;
  if (!parse_number(text, value))
    return {};
  if (!std::isfinite(value))
    return "an accepted number is not finite";
  // As one item of a file: the same value (a text holding no separator).
  if (text.find_first_of(",\r\n\x1a") == std::string_view::npos &&
      text.find_first_not_of(" \t") != std::string_view::npos) {
    try {
      ItemReader in = ItemReader::from_bytes(std::string(text));
      const Real item = in.read_number();
      if (std::memcmp(&item, &value, sizeof value) != 0)
        return "the item reader reads another value";
    } catch (const SystemError& e) {
      return std::string("the item reader refuses it: ") + e.what();
    }
  }
  // The setup's reader knows only the exponent letter E, and skips only
  // leading spaces; for texts it reads whole, the value must agree.
  if (text.find_first_of("Dd\t") == std::string_view::npos) {
    const Real leading = leading_number(text);
    if (std::memcmp(&leading, &value, sizeof value) != 0)
      return "the leading-number reader reads another value";
  }
  return {};
}

}  // namespace flowsim::fuzz
