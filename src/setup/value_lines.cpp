// The value lines applied to the input parameters, line by line, each with
// its conversion (number, integer, plane switch or text); and the check of the
// applied values that runs before a problem is handed to the run.
#include "setup/value_lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/number_form.hpp"
#include "platform/file_names.hpp"
#include "platform/files.hpp"
#include "setup/obstacle_picture.hpp"

namespace flowsim {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

constexpr int kValueLines = 32;

const std::string& value_text(const SetupTables& t, int line) {
  return t.LVALUE[line];
}

// A line's value that holds nothing but blanks.
bool blank(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

// The heat parameters from their named lines. Heat is on only when the KAPPA
// line has a value; a side's line that is missing or blank leaves it
// insulated. The KDYE line with a value turns the dye on (the command line's
// release points and bands do too, and are not the setup's).
void apply_heat_lines(const SetupTables& t, InputParameters& in) {
  const auto value = [&t](std::string_view name) -> const std::string* {
    const int line = named_line(t, name);
    return line > 0 ? &t.LVALUE[line] : nullptr;
  };
  const auto number = [&value](std::string_view name) {
    const std::string* text = value(name);
    return text ? leading_number(*text) : Real{0};
  };
  const auto side = [&value](std::string_view name) {
    const std::string* text = value(name);
    return text && !blank(*text) ? SideTemperature{true, leading_number(*text)} : SideTemperature{};
  };
  const std::string* kappa = value("KAPPA");
  in.HEAT = kappa && !blank(*kappa);
  in.KAPPA = number("KAPPA");
  in.BETA = number("BETA");
  in.TI = number("TI");
  in.TL = side("TL");
  in.TR = side("TR");
  in.TT = side("TT");
  in.TB = side("TB");
  const std::string* kdye = value("KDYE");
  in.DYE = kdye && !blank(*kdye);
  in.KDYE = number("KDYE");
}

}  // namespace

Real leading_number(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ')
    ++pos;
  const std::size_t start = pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // Order of magnitude of the first non-zero digit, to tell an overflow from
  // an underflow when the number is beyond the single range.
  long magnitude = 0;
  bool nonzero = false, any_digit = false;
  while (pos < text.size() && is_digit(text[pos])) {
    if (nonzero || text[pos] != '0') {
      if (!nonzero)
        magnitude = -1;
      nonzero = true;
      ++magnitude;
    }
    any_digit = true;
    ++pos;
  }
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    long place = 0;
    while (pos < text.size() && is_digit(text[pos])) {
      --place;
      if (!nonzero && text[pos] != '0') {
        nonzero = true;
        magnitude = place;
      }
      any_digit = true;
      ++pos;
    }
  }
  if (!any_digit)
    return 0;
  std::size_t end = pos;
  long exponent = 0;
  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
    std::size_t e = pos + 1;
    bool exp_negative = false;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) {
      exp_negative = text[e] == '-';
      ++e;
    }
    if (e < text.size() && is_digit(text[e])) {
      while (e < text.size() && is_digit(text[e])) {
        if (exponent < 100000)
          exponent = exponent * 10 + (text[e] - '0');
        ++e;
      }
      if (exp_negative)
        exponent = -exponent;
      end = e;
    }
  }
  if (!nonzero)
    return negative ? -0.0f : 0.0f;
  std::string number(text.substr(start, end - start));
  for (char& c : number) {
    if (c == 'e')
      c = 'E';
  }
  Real value = 0;
  if (parse_number(number, value))
    return value;
  // Beyond the single range: what rounding to single precision gives.
  const Real beyond = magnitude + exponent > 0 ? std::numeric_limits<Real>::infinity() : 0.0f;
  return negative ? -beyond : beyond;
}

Int16 integer_value(std::string_view text) {
  const long rounded = round_half_even(leading_number(text));
  if (rounded > std::numeric_limits<Int16>::max())
    return std::numeric_limits<Int16>::max();
  if (rounded < std::numeric_limits<Int16>::min())
    return std::numeric_limits<Int16>::min();
  return static_cast<Int16>(rounded);
}

Real plane_switch(std::string_view text) {
  return text == "P" ? 0.0f : 1.0f;
}

void apply_value_lines(const SetupTables& t, InputParameters& in) {
  auto number = [&t](int line) { return leading_number(value_text(t, line)); };
  auto integer = [&t](int line) { return integer_value(value_text(t, line)); };
  in.IBAR = number(1);
  in.JBAR = number(2);
  in.DELX = number(3);
  in.DELY = number(4);
  in.CYL = plane_switch(value_text(t, 5));
  in.UI = number(6);
  in.VI = number(7);
  in.GX = number(8);
  in.GY = number(9);
  in.NU = number(10);
  in.DELT = number(11);
  in.TWFIN = number(12);
  in.EPSI = number(13);
  in.OMG = number(14);
  in.ALPHA = number(15);
  in.WL = integer(16);
  in.VLB = number(17);
  in.PBL = number(18);
  in.WR = integer(19);
  in.VRB = number(20);
  in.PBR = number(21);
  in.WT = integer(22);
  in.UTB = number(23);
  in.PBT = number(24);
  in.WB = integer(25);
  in.UBB = number(26);
  in.PBB = number(27);
  in.PLTDT = number(28);
  in.PRTDT = number(29);
  in.VELMX = number(30);
  in.CF = number(31);
  in.HDCPY = value_text(t, 32);
  in.OBSTACLES = t.OBSTACLES;
  apply_heat_lines(t, in);
}

int lines_on_pages(const SetupTables& t) {
  long lines = 0;
  for (int page = 1; page <= t.NPAGES && page <= SetupTables::kMaxPages; ++page)
    lines += static_cast<long>(t.PCOUNT[page]);
  return static_cast<int>(std::min<long>(lines, SetupTables::kMaxLines));
}

int named_line(const SetupTables& t, std::string_view name) {
  for (int line = kValueLines + 1; line <= lines_on_pages(t); ++line) {
    const std::string& label = t.LLABEL[line];
    if (same_name_ignoring_case(label.substr(0, label.find_first_of(" (")), name))
      return line;
  }
  return 0;
}

bool has_heat_lines(const SetupTables& t) {
  return std::any_of(std::begin(kNamedLines) + 1, std::end(kNamedLines),
                     [&t](std::string_view name) { return named_line(t, name) > 0; });
}

int pressure_line(const SetupTables& t) {
  return named_line(t, "PRESSURE");
}

std::optional<PressureMethod> setup_pressure_method(const SetupTables& t) {
  const int line = pressure_line(t);
  if (line == 0)
    return std::nullopt;
  if (t.LVALUE[line] == "S")
    return PressureMethod::kSetup;
  if (t.LVALUE[line] == "M")
    return PressureMethod::kMultigrid;
  if (t.LVALUE[line] == "A")
    return PressureMethod::kAuto;
  return std::nullopt;
}

std::vector<UnusableValue> unusable_values(const SetupTables& t, const InputParameters& in) {
  std::vector<UnusableValue> bad;
  auto cells = [&bad](const char* name, Real value) {
    if (!(value >= 1))
      bad.push_back({std::string(name) + " = " + bare_number_form(value), "is below 1"});
    else if (!std::isfinite(value) || std::floor(value) != value)
      bad.push_back({std::string(name) + " = " + bare_number_form(value), "is not whole"});
  };
  auto nonzero = [&bad](const char* name, Real value) {
    if (value == 0)
      bad.push_back({std::string(name) + " = " + bare_number_form(value), "is zero"});
    else if (!std::isfinite(value))
      bad.push_back({std::string(name) + " = " + bare_number_form(value), "is not finite"});
  };
  // The wall types are judged on the typed number, before the 16-bit store
  // could hide how far out it is.
  auto wall = [&bad, &t](const char* name, int line) {
    const long type = round_half_even(leading_number(value_text(t, line)));
    if (type < 0 || type > 255)
      bad.push_back({std::string(name) + " = " + bare_number_form(static_cast<Real>(type)),
                     "is not 0 to 255"});
  };
  const std::size_t before = bad.size();
  cells("IBAR", in.IBAR);
  cells("JBAR", in.JBAR);
  if (bad.size() == before && !grid_fits_capacity(in.IBAR, in.JBAR))
    bad.push_back({"IBAR x JBAR", "grid too large"});
  nonzero("DELX", in.DELX);
  nonzero("DELY", in.DELY);
  nonzero("DELT", in.DELT);
  // Time runs forward only: a negative step would run TIME away from the end
  // time for ever.
  if (in.DELT < 0 && std::isfinite(in.DELT))
    bad.push_back({"DELT = " + bare_number_form(in.DELT), "is negative"});
  wall("WL", 16);
  wall("WR", 19);
  wall("WT", 22);
  wall("WB", 25);
  nonzero("VELMX", in.VELMX);
  if (!picture_fits_grid(in.OBSTACLES, in.IBAR, in.JBAR))
    bad.push_back({"OBSTACLE PICTURE", "not IBAR x JBAR"});
  if (const int line = pressure_line(t); line > 0 && !setup_pressure_method(t))
    bad.push_back({("PRESSURE = " + value_text(t, line)).substr(0, 20), "is not S, M or A"});
  if (in.HEAT && in.CYL != 0)
    bad.push_back({"KAPPA with CYL = C", "heat is plane"});
  if (in.DYE && in.CYL != 0)
    bad.push_back({"KDYE with CYL = C", "dye is plane"});
  return bad;
}

}  // namespace flowsim
