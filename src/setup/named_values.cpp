#include "setup/named_values.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/file_names.hpp"
#include "platform/files.hpp"
#include "setup/value_lines.hpp"

namespace flowsim {
namespace {

// The input variables in the order of their value lines, as the value lines
// are applied.
constexpr std::array<std::string_view, 32> kNames = {
    "IBAR",  "JBAR", "DELX", "DELY",  "CYL", "UI",    "VI",    "GX",    "GY",  "NU",   "DELT",
    "TWFIN", "EPSI", "OMG",  "ALPHA", "WL",  "VLB",   "PBL",   "WR",    "VRB", "PBR",  "WT",
    "UTB",   "PBT",  "WB",   "UBB",   "PBB", "PLTDT", "PRTDT", "VELMX", "CF",  "HDCPY"};

// A change shows the label and one blank from column 5 and ends when the
// cursor reaches column 40, so the value takes the columns up to 39.
constexpr std::size_t kFirstColumn = 5;
constexpr std::size_t kLastColumn = 40;
constexpr std::size_t kMaxLabelShown = 34;

// A line takes a number when it allows at least one digit and nothing but
// what a number is written with (digits, ".", "+", "-", the exponent's "E"):
// IBAR's line (digits), NU's (digits, ".", "-", "E") and WL's (1 to 7) do;
// CYL's (P, C) and HDCPY's (Y, N) take texts. The characters a line allows
// decide, not its name, so a setup file of one's own is judged by its own
// lines. "D" is left out on purpose: the applied value reads only "E" as the
// exponent, so a line that allows "D" is judged as a text line.
bool takes_number(const std::string& allowed) {
  const bool digit = allowed.find_first_of("0123456789") != std::string::npos;
  return digit && allowed.find_first_not_of("0123456789.+-E") == std::string::npos;
}

// A line that allows letters only (CYL's P and C, HDCPY's Y and N) is answered
// with one of them: its value is read as a whole text (CYL is plane flow for
// exactly "P" and axisymmetric for anything else), so "PP" would run as "C".
bool takes_one_letter(const std::string& allowed) {
  return !allowed.empty() &&
         std::all_of(allowed.begin(), allowed.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The answers of such a line for a message: "P or C", "A, B or C".
std::string answers(const std::string& allowed) {
  std::string letters;
  for (char c : allowed) {
    if (letters.find(c) == std::string::npos)
      letters += c;
  }
  std::string text;
  for (std::size_t k = 0; k < letters.size(); ++k) {
    if (k > 0)
      text += k + 1 == letters.size() ? " or " : ", ";
    text += letters[k];
  }
  return text;
}

// `number` with `digits` significant digits, written compactly as the lines
// hold numbers: no zero before the point, no "+" and no leading zeros in the
// exponent (".018", "1.5E-7", "-2E5").
std::string compact_text(Real number, int digits) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.*G", digits, Wide{number});
  std::string text = buffer;
  const std::size_t e = text.find('E');
  std::string mantissa = text.substr(0, e), exponent;
  if (e != std::string::npos) {
    exponent = text.substr(e + 1);
    const bool minus = exponent[0] == '-';
    exponent.erase(0, exponent.find_first_not_of("+-"));
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    exponent = "E" + std::string(minus ? "-" : "") + exponent;
  }
  if (mantissa.rfind("0.", 0) == 0)
    mantissa.erase(0, 1);
  else if (mantissa.rfind("-0.", 0) == 0)
    mantissa.erase(1, 1);
  return mantissa + exponent;
}

bool same_bits(Real a, Real b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the line allows every character of `text`.
bool allowed_text(const std::string& allowed, const std::string& text) {
  return text.find_first_not_of(allowed) == std::string::npos;
}

// The shortest text that reads back as `number`, to the bit (nine digits
// always do).
std::string shortest_text(Real number) {
  std::string shortest = compact_text(number, 9);
  for (int digits = 1; digits < 9; ++digits) {
    const std::string text = compact_text(number, digits);
    Real back = 0;
    if (text.size() < shortest.size() && parse_number(text, back) && same_bits(back, number))
      shortest = text;
  }
  return shortest;
}

// The closest text to `number` that a line of `room` characters takes:
// the most significant digits that fit; empty when not even one does.
std::string closest_fit(Real number, std::size_t room, const std::string& allowed) {
  for (int digits = 8; digits >= 1; --digits) {
    const std::string text = compact_text(number, digits);
    if (text.size() <= room && allowed_text(allowed, text))
      return text;
  }
  return {};
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

}  // namespace

int value_line_of(std::string_view name) {
  for (std::size_t k = 0; k < kNames.size(); ++k) {
    if (same_name_ignoring_case(kNames[k], name))
      return static_cast<int>(k) + 1;
  }
  return 0;
}

std::optional<std::string> set_named_value(SetupTables& tables, std::string_view name,
                                           std::string_view value, std::string* note) {
  int line = value_line_of(name);
  std::string variable;
  if (line > 0) {
    variable = kNames[line - 1];
  } else if (const auto named = std::find_if(
                 std::begin(kNamedLines), std::end(kNamedLines),
                 [name](std::string_view known) { return same_name_ignoring_case(known, name); });
             named != std::end(kNamedLines)) {
    // Found by its label, as the run finds it; a setup without it has none.
    variable = *named;
    line = named_line(tables, variable);
    if (line == 0)
      return variable == "PRESSURE"
                 ? "the setup has no line for PRESSURE (--pressure chooses the method)"
                 : "the setup has no line for " + variable;
  } else {
    return "no input variable is named " + std::string(name);
  }
  if (line > lines_on_pages(tables))
    return "the setup has no line for " + variable;
  // A heat line may be blank: KAPPA's then switches heat off, a side's
  // leaves the side insulated.
  if (value.empty() && line > static_cast<int>(kNames.size()) && variable != "PRESSURE") {
    tables.LVALUE[line].clear();
    return std::nullopt;
  }
  if (value.empty())
    return "the value is empty";
  const std::string& allowed = tables.LALLOW[line];
  std::string typed;
  for (char c : value) {
    const char key = upper(c);
    if (allowed.find(key) == std::string::npos)
      return "'" + std::string(1, c) + "' cannot be typed into the line of " + variable +
             " (it takes " + (allowed.empty() ? std::string("nothing") : allowed) + ")";
    typed += key;
  }
  const std::size_t label = std::min(tables.LLABEL[line].size(), kMaxLabelShown);
  const std::size_t room = kLastColumn - (kFirstColumn + label + 1);
  // A number written with more digits than single precision keeps (as a
  // script prints 0.018 + 1E-18) is taken by the shortest text of the value
  // it is held as, when that fits; else the message names what would.
  Real number = 0;
  if (typed.size() > room && takes_number(allowed) && parse_number(typed, number)) {
    const std::string shortest = shortest_text(number);
    if (shortest.size() <= room && allowed_text(allowed, shortest)) {
      if (note != nullptr)
        *note = "--set " + std::string(name) + "=" + std::string(value) + ": taken as " + shortest +
                ", the same single-precision value in the " + std::to_string(room) +
                " characters of the line of " + variable;
      typed = shortest;
    } else {
      const std::string fit = closest_fit(number, room, allowed);
      return "the line of " + variable + " holds " + std::to_string(room) + " characters" +
             (fit.empty() ? std::string() : "; " + fit + " would fit");
    }
  }
  if (typed.size() > room)
    return "the line of " + variable + " holds " + std::to_string(room) + " characters";
  if (takes_one_letter(allowed) && typed.size() != 1)
    return std::string(value) + " is not an answer of the line of " + variable + " (it takes " +
           answers(allowed) + ")";
  // The value is applied by its leading number, as the editor leaves it ("1..2"
  // would run as 1, "X" as 0); a value given on the command line is meant as
  // it stands, so it must be one whole number.
  if (takes_number(allowed) && !parse_number(typed, number)) {
    if (!std::isfinite(leading_number(typed)))
      return std::string(value) + " is beyond the range of single precision";
    return std::string(value) + " is not a number (the line of " + variable + " takes one number)";
  }
  tables.LVALUE[line] = typed;
  return std::nullopt;
}

}  // namespace flowsim
