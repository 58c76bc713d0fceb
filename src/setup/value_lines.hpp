// The value lines 1 to 32 of the setup tables turned into the input
// parameters, the PRESSURE line beyond them that chooses the pressure method,
// and the check of what a run cannot use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.hpp"
#include "setup/setup_tables.hpp"
#include "solver/cycle.hpp"
#include "solver/state.hpp"

namespace flowsim {

// The decimal number that the text begins with (leading blanks skipped,
// optional sign, digits with an optional decimal point, optional exponent of
// E or e, a sign and digits), rounded to single precision; 0 when the text
// does not begin with a number. "12ABC" gives 12. A number beyond the single
// range gives an infinity, one too small for it a zero.
Real leading_number(std::string_view text);

// The same number rounded to the nearest integer, halves to the even
// neighbour: 2.5 gives 2, 3.5 gives 4, -1.5 gives -2. A value beyond the
// 16-bit range is held at its nearest end (-32768 or 32767).
Int16 integer_value(std::string_view text);

// 0 (plane flow) when the text is exactly "P", otherwise 1.
Real plane_switch(std::string_view text);

// Sets the 32 input parameters from LVALUE(1) to LVALUE(32), the obstacle
// picture from the one loaded with the tables, and the heat parameters from
// their named lines (HEAT off, the rest 0 and insulated, without a KAPPA
// line or with a blank one).
void apply_value_lines(const SetupTables& tables, InputParameters& inputs);

// The number of lines the pages hold, at most the capacity of the tables.
int lines_on_pages(const SetupTables& tables);

// The first line beyond the 32 value lines whose label is named NAME (its
// text up to the first blank or "(", in any case); 0 when the setup has none.
int named_line(const SetupTables& tables, std::string_view name);

// The names of the lines beyond the 32 value lines that the program reads:
// PRESSURE, and the heat lines KAPPA (thermal diffusivity; heat is on when it
// has a value), BETA (expansion coefficient), TI (start and reference
// temperature), TL, TR, TT, TB (a side's temperature; blank: insulated),
// and KDYE (the dye's diffusivity; the dye is on when it has a value).
inline constexpr std::string_view kNamedLines[] = {"PRESSURE", "KAPPA", "BETA", "TI",  "TL",
                                                   "TR",       "TT",    "TB",   "KDYE"};

// Whether the setup has a heat line: a line beyond the 32 named as one of
// kNamedLines other than PRESSURE.
bool has_heat_lines(const SetupTables& tables);

// The PRESSURE line (named_line of PRESSURE). A setup without it runs by the
// setup's own iteration unless the command line chooses.
int pressure_line(const SetupTables& tables);
// The method the PRESSURE line chooses: S the point or line iteration as OMG
// chooses, M multigrid, A the cheaper of the two cycle by cycle; none without the line or for
// another value (which unusable_values refuses).
std::optional<PressureMethod> setup_pressure_method(const SetupTables& tables);

// One value that a run cannot use: what it is ("DELT = 0") and why.
struct UnusableValue {
  std::string what;  // at most 20 characters
  std::string why;   // at most 16 characters
  bool operator==(const UnusableValue&) const = default;
};

// What the derived-constant pass and the plot cannot work with: DELX, DELY,
// DELT or VELMX zero or not finite, DELT negative, IBAR or JBAR below 1 or not whole, a grid
// over the array capacity, a wall type outside 0 to 255 (judged on the typed
// number, before it is held to the 16-bit range), an obstacle picture whose
// size is not IBAR x JBAR, a PRESSURE line that holds neither S nor M, heat
// or dye in axisymmetric flow (their steps are plane ones). Empty
// when the problem can run.
std::vector<UnusableValue> unusable_values(const SetupTables& tables,
                                           const InputParameters& inputs);

}  // namespace flowsim
