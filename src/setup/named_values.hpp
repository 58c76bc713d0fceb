// The input variables by name: the value line that each one is read from,
// and a value set by its name with the checks the page editor makes when a
// line is changed, for runs that take their changes from the command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "setup/setup_tables.hpp"

namespace flowsim {

// The value line (1 to 32) of the input variable NAME (IBAR, NU, WL, HDCPY,
// ...; any case), or 0 for a name that is none of them.
int value_line_of(std::string_view name);

// Sets LVALUE of NAME's line (for PRESSURE and the heat lines, kNamedLines,
// the line found by its label; see named_line) to `value` as a change in the
// page editor would
// leave it: letters in upper case, only the characters the line allows, no
// more than the line holds on the screen; and on a line that takes a number
// (one that allows only digits, ".", "+", "-" and "E"), exactly one whole
// number, not merely one that begins with a number; on a line that allows
// letters only (CYL, HDCPY), exactly one of them. Returns what is wrong and
// leaves the tables unchanged when the value cannot be set there. A heat line
// other than PRESSURE takes an empty value (blank: off or insulated). A number
// whose text is longer than the line, but whose single-precision value has a
// shortest text that fits, is set as that text, and `note` (when given) names
// it; for one that does not fit, the message says what would. The check of
// the applied values (unusable_values) comes after.
std::optional<std::string> set_named_value(SetupTables& tables, std::string_view name,
                                           std::string_view value, std::string* note = nullptr);

}  // namespace flowsim
