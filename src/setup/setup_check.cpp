// The setup check before a run.
//
// The figures: the Reynolds number Re = U*L/NU and the cell Reynolds number
// U*DX/NU from what drives the flow fastest, and the explicit limits of the
// time step, viscous DELT < 1/(2*NU*(1/DELX^2 + 1/DELY^2)) and convective
// DELT < min(DELX, DELY)/U. What drives the flow is a moving (no-slip, type 2)
// wall, with U its speed, L its length and DX the cell side along it, or an
// inflow side (type 6 or 7), with U its peak speed (the side's mean speed, 1.5
// times that for the parabolic profile), L the width of its longest open
// stretch between solid cells (the width the profile spans: the inlet's width,
// not the whole side) and DX the cell side along the flow, across the side.
// Without either there is no Reynolds number and no convective limit; without
// viscosity no viscous limit. With heat, the limit of conduction
// DELT < 1/(2*KAPPA*(1/DELX^2 + 1/DELY^2)) bounds the step as well, and the
// figures add the Prandtl number NU/KAPPA and the Rayleigh number
// g*BETA*dT*L^3/(NU*KAPPA): g the length of (GX, GY), dT the largest
// difference of the fixed side temperatures, L the extent between the two
// sides that hold it (the larger extent when they meet at a corner). A dye
// (a KDYE line) that diffuses faster than the heat bounds the step by its
// own limit, DELT < 1/(2*KDYE*(...)). In a region with bodies the
// Reynolds number is the first body's, U*L/NU with the reference speed and length of its force
// coefficients (as --reference sets them, or by default the mean inflow and
// its extent across the flow); the cell Reynolds number stays the drive's.
//
// The computed figures are written to four significant digits (the
// Reynolds number of a cavity of 1 at NU .001 is 999.9999 in single
// precision, and means 1000), with one row under the cell Reynolds number on
// what it means for ALPHA: central differences stay free of wiggles up to 2.
//
// The warnings: DELT above either limit (with a step below both, one that
// meets the plot times where one is found); values that can only give nonsense
// (NU, DELX, DELY or DELT negative, ALPHA outside 0..1, OMG outside 0..2 for
// the point method, PLTDT or TWFIN not above 0); plot times that the running
// sum of DELT never meets exactly (the plot test of the run is exact
// equality), with a nearby step that meets them and lies strictly below both
// limits; a TIME that stops growing before TWFIN; and a first cycle that the
// pressure iteration cannot get through.
//
// The way through: fluid that an inflow side lets in must reach a side where it
// can flow out (an open or pressure side, a periodic side whose opposite side
// is not periodic, an inflow side drawing fluid out), through fluid cells that
// share a face; otherwise the divergence of the cells it fills cannot vanish
// and no pressure method gets through the first cycle. An inflow side that
// solid cells cover along its whole length lets nothing in.
//
// The rule for a grid that the point or line iteration cannot start: the
// preparation of the run and its first cycle are computed, as the run will
// compute them (with the same steps: the plain ones for obstacles and inflow
// sides), on a copy of the state (from the start field, or from rest after
// Alter), and the grid cannot be started when that cycle ends with the
// iteration at its limit (ITER 300 point or 150 line). Without restart data
// this is exactly what the run will meet, and it agrees with the measured
// cavity: 32 x 32 cells need about 200 sweeps at OMG 1.8, 48 x 48 start only
// from OMG 1.9, 64 x 64 only from 1.97, 128 x 128 never. No rule on the grid
// size alone fits those figures: the sweeps needed depend on OMG, EPSI, DELT,
// the sides and the start field together. Grids too large to try quickly are
// judged by the measured end: they cannot start when anything drives the flow.
#include "setup/setup_check.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "core/number_form.hpp"
#include "setup/obstacle_picture.hpp"
#include "solver/body_forces.hpp"
#include "solver/cycle.hpp"
#include "solver/cycle_steps.hpp"
#include "solver/pressure_iteration.hpp"
#include "solver/region_shape.hpp"
#include "solver/side_types.hpp"

namespace flowsim {
namespace {

constexpr char kDoubleLine = '\xCD';
constexpr char kSingleLine = '\xC4';
// The plot times are followed for at most this many cycles (a few
// milliseconds); a run longer than that is taken as it is.
constexpr long kFollowedCycles = 4'000'000;
// The bound of a step that no stability limit bounds.
constexpr Wide kNoLimit = std::numeric_limits<Wide>::infinity();
// The first cycle is tried on a copy of the state for grids up to 1024 x 1024
// cells with the point method (7 arrays of about 4 MB; about 0.2 s at the
// sweep limit) and 256 x 256 with the line method, whose sweeps cost more
// (about 0.3 s there, 1.1 s at 512 x 512), with or without obstacles and
// inflow sides, which take the same fast steps. Larger grids are judged by
// rule.
constexpr Wide kPointTrialElements = 1028.0 * 1028.0;
constexpr Wide kLineTrialElements = 260.0 * 260.0;

Real sum(Real a, Real b) {
  return static_cast<Real>(Wide{a} + Wide{b});
}

// What drives the flow fastest: a moving wall or an inflow side, with the
// speed, length and cell side that its Reynolds numbers and its convective
// limit take.
struct Drive {
  Wide speed = 0;                // the wall's speed, or the inflow's peak speed
  Wide length = 0;               // the wall's length, or the inflow's open width
  Wide cell = 0;                 // the cell side along the flow there
  const char* inflow = nullptr;  // the side of an inflow ("left", ...); none for a wall
};

// The number of cells in the longest run of fluid cells along a side of
// `cells` cells, `solid(k)` telling whether the k-th of them (from 0) is solid.
template <typename Solid>
int longest_open_stretch(int cells, Solid solid) {
  int longest = 0, open = 0;
  for (int k = 0; k < cells; ++k) {
    open = solid(k) ? 0 : open + 1;
    longest = std::max(longest, open);
  }
  return longest;
}

Drive fastest_drive(const InputParameters& in) {
  Drive d;
  const Wide xlen = Wide{in.IBAR} * in.DELX, ylen = Wide{in.JBAR} * in.DELY;
  auto consider = [&d](Int16 type, Real speed, Wide length, Wide cell) {
    if (side_type(type).rule == SideRule::kNoSlip && std::fabs(Wide{speed}) > d.speed)
      d = {std::fabs(Wide{speed}), std::fabs(length), std::fabs(cell)};
  };
  consider(in.WT, in.UTB, xlen, in.DELX);
  consider(in.WB, in.UBB, xlen, in.DELX);
  consider(in.WL, in.VLB, ylen, in.DELY);
  consider(in.WR, in.VRB, ylen, in.DELY);

  // The solid cells in front of a side, as the run takes them from the
  // picture (none when it does not fit the grid).
  const SolidPicture& pic = in.OBSTACLES;
  const bool pictured = SolidMask::picture_applies(pic, in.IBAR, in.JBAR);
  const int columns = loop_last(in.IBAR), rows = loop_last(in.JBAR);
  auto inflow = [&](const char* side, Int16 type, Real mean, int cells, Real along, Real across,
                    auto solid) {
    if (!is_inflow_type(type))
      return;
    const bool parabolic = side_type(type).rule == SideRule::kParabolicInflow;
    const Wide peak = std::fabs(Wide{mean}) * (parabolic ? 1.5 : 1.0);
    // A side that solid cells close along its whole length lets nothing in.
    const int open = pictured ? longest_open_stretch(cells, solid) : cells;
    if (peak > d.speed && open > 0)
      d = {peak, std::fabs(open * Wide{along}), std::fabs(Wide{across}), side};
  };
  inflow("left", in.WL, in.VLB, rows, in.DELY, in.DELX, [&](int k) { return pic.at(0, k); });
  inflow("right", in.WR, in.VRB, rows, in.DELY, in.DELX,
         [&](int k) { return pic.at(pic.columns - 1, k); });
  inflow("top", in.WT, in.UTB, columns, in.DELX, in.DELY, [&](int k) { return pic.at(k, 0); });
  inflow("bottom", in.WB, in.UBB, columns, in.DELX, in.DELY,
         [&](int k) { return pic.at(k, pic.rows - 1); });
  return d;
}

// The reference speed and length of the first body's coefficients, and
// where each came from; none without bodies. The solid cells and the inflow
// shares are built on a copy as the derived-constant pass builds them (the
// check comes before it, and needs no field but the one that sizes the mask).
struct BodyReference {
  Real U = 0, L = 0;
  std::string U_source;
};
std::optional<BodyReference> body_reference(const InputParameters& in,
                                            const SetupCheckOptions& options) {
  if (!SolidMask::picture_applies(in.OBSTACLES, in.IBAR, in.JBAR))
    return std::nullopt;
  SimulationState s;
  static_cast<InputParameters&>(s) = in;
  s.ILAST = static_cast<Real>(Wide{s.IBAR} + 1);
  s.JLAST = static_cast<Real>(Wide{s.JBAR} + 1);
  s.IDIM = static_cast<Real>(Wide{s.ILAST} + 2);
  s.JDIM = static_cast<Real>(Wide{s.JLAST} + 2);
  s.U = Field2D(subscript(s.IDIM), subscript(s.JDIM));
  derive_region_shape(s);
  const BodyMap map = find_bodies(s);
  if (map.bodies.empty())
    return std::nullopt;
  const ForceReference r = force_reference(s, map, options.reference_U, options.reference_L);
  return BodyReference{r.U, r.L.front(), r.U_source};
}

// Something sets the fluid moving: a wall, an inflow, the start field, a body
// force, or two pressure sides at different pressures.
bool flow_is_driven(const InputParameters& in, bool start_field) {
  if (fastest_drive(in).speed > 0 || in.GX != 0 || in.GY != 0)
    return true;
  if (start_field && (in.UI != 0 || in.VI != 0))
    return true;
  std::vector<Real> pressures;
  for (auto [type, pressure] : {std::pair{in.WL, in.PBL}, std::pair{in.WR, in.PBR},
                                std::pair{in.WT, in.PBT}, std::pair{in.WB, in.PBB}}) {
    if (side_type(type).rule == SideRule::kPressure)
      pressures.push_back(pressure);
  }
  return std::adjacent_find(pressures.begin(), pressures.end(), std::not_equal_to<>()) !=
         pressures.end();
}

// The sides of the region in the order the check names them.
enum Side { kLeft, kRight, kTop, kBottom };
constexpr std::array<const char*, 4> kSideNames = {"left", "right", "top", "bottom"};
// The line of blocked_flow_text for an inflow on each side.
constexpr std::array<const char*, 4> kNoWayThrough = {
    "No way through: the fluid from the inflow on the left cannot flow out",
    "No way through: the fluid from the inflow on the right cannot flow out",
    "No way through: the fluid from the inflow on the top cannot flow out",
    "No way through: the fluid from the inflow on the bottom cannot flow out",
};
static_assert(std::all_of(kNoWayThrough.begin(), kNoWayThrough.end(),
                          [](const char* text) { return std::string_view(text).size() <= 78; }));

// A side that wraps onto the opposite one.
bool periodic(Int16 type) {
  return side_type(type).rule == SideRule::kPeriodic;
}

// What a side does with fluid at it.
enum class Passage { kClosed, kIn, kOut };

Passage passage(Int16 type, Int16 opposite_type, Real speed) {
  // An inflow side prescribes its normal speed: into the region when it is
  // positive; a negative one draws fluid out at that speed, a zero one is a
  // wall.
  if (is_inflow_type(type))
    return speed > 0 ? Passage::kIn : (speed < 0 ? Passage::kOut : Passage::kClosed);
  // Open and pressure sides take the normal velocity from inside the region.
  if (side_type(type).zero_gradient)
    return Passage::kOut;
  // A periodic side copies the normal velocity of an inner face. With its
  // opposite side periodic too, what leaves on one side comes back in on the
  // other: the pair moves fluid round the region, not out of it.
  if (periodic(type))
    return periodic(opposite_type) ? Passage::kClosed : Passage::kOut;
  // Walls, and the types that act as a free-slip wall: no normal flow.
  return Passage::kClosed;
}

// Where the fluid that the inflow sides let in can go.
struct FlowWay {
  std::optional<Side> trapped;  // the first inflow side whose fluid cannot flow out
  std::optional<Side> covered;  // the first inflow side that solid cells cover wholly
};

FlowWay flow_way(const InputParameters& in) {
  FlowWay way;
  const std::array<Passage, 4> passages = {
      passage(in.WL, in.WR, in.VLB), passage(in.WR, in.WL, in.VRB), passage(in.WT, in.WB, in.UTB),
      passage(in.WB, in.WT, in.UBB)};
  const auto is = [&passages](Passage kind) {
    return std::find(passages.begin(), passages.end(), kind) != passages.end();
  };
  const int columns = loop_last(in.IBAR), rows = loop_last(in.JBAR);
  if (!is(Passage::kIn) || columns < 1 || rows < 1)
    return way;
  const auto first_inflow = [&passages]() {
    return static_cast<Side>(std::find(passages.begin(), passages.end(), Passage::kIn) -
                             passages.begin());
  };
  // The bare rectangle is one region of fluid touching every side.
  const SolidPicture& pic = in.OBSTACLES;
  if (!SolidMask::picture_applies(pic, in.IBAR, in.JBAR)) {
    if (!is(Passage::kOut))
      way.trapped = first_inflow();
    return way;
  }

  // Cells by picture column c (from the left) and row r (from the top).
  const auto side_length = [&](Side side) {
    return side == kLeft || side == kRight ? rows : columns;
  };
  const auto side_cell = [&](Side side, int k) {
    if (side == kLeft || side == kRight)
      return std::pair{side == kLeft ? 0 : columns - 1, k};
    return std::pair{k, side == kTop ? 0 : rows - 1};
  };
  // One fill from every way out reaches each fluid cell from which fluid can
  // flow out; the inflow sides are then looked along.
  //
  // The cells waiting to pass the fill on are kept by their number r * columns
  // + c: 32 bits hold the cells of any grid the arrays take.
  static_assert(kMaxArrayElements <= std::numeric_limits<std::uint32_t>::max());
  const auto at = [columns](int c, int r) {
    return static_cast<std::uint32_t>(r) * static_cast<std::uint32_t>(columns) +
           static_cast<std::uint32_t>(c);
  };
  std::vector<std::uint8_t> reached(static_cast<std::size_t>(columns) * rows, 0);
  std::vector<std::uint32_t> todo;
  const auto reach = [&](int c, int r) {
    if (!pic.at(c, r) && reached[at(c, r)] == 0) {
      reached[at(c, r)] = 1;
      todo.push_back(at(c, r));
    }
  };
  for (Side side : {kLeft, kRight, kTop, kBottom}) {
    if (passages[side] == Passage::kOut) {
      for (int k = 0; k < side_length(side); ++k)
        std::apply(reach, side_cell(side, k));
    }
  }
  // The first and the last column of a periodic pair are the same column, and
  // likewise the first and the last row.
  const bool wrap_columns = periodic(in.WL) && periodic(in.WR),
             wrap_rows = periodic(in.WT) && periodic(in.WB);
  while (!todo.empty()) {
    const int c = static_cast<int>(todo.back() % static_cast<std::uint32_t>(columns));
    const int r = static_cast<int>(todo.back() / static_cast<std::uint32_t>(columns));
    todo.pop_back();
    if (c > 0)
      reach(c - 1, r);
    else if (wrap_columns)
      reach(columns - 1, r);
    if (c + 1 < columns)
      reach(c + 1, r);
    else if (wrap_columns)
      reach(0, r);
    if (r > 0)
      reach(c, r - 1);
    else if (wrap_rows)
      reach(c, rows - 1);
    if (r + 1 < rows)
      reach(c, r + 1);
    else if (wrap_rows)
      reach(c, 0);
  }
  for (Side side : {kLeft, kRight, kTop, kBottom}) {
    if (passages[side] != Passage::kIn)
      continue;
    bool open = false, trapped = false;
    for (int k = 0; k < side_length(side); ++k) {
      const auto [c, r] = side_cell(side, k);
      if (!pic.at(c, r)) {
        open = true;
        trapped = trapped || reached[at(c, r)] == 0;
      }
    }
    if (trapped && !way.trapped)
      way.trapped = side;
    if (!open && !way.covered)
      way.covered = side;
  }
  return way;
}

std::vector<std::string> plot_warning(const InputParameters& in, const PlotFollow& follow,
                                      Wide below) {
  std::vector<std::string> rows;
  if (follow.plots == 0) {
    rows = {"No plot follows the first one: TIME",
            "never equals PLT =" + number_form(follow.at) + "exactly."};
  } else {
    rows = {"Plots stop after " + std::to_string(follow.plots) + ": TIME passes",
            "PLT =" + number_form(follow.at) + "without equalling it."};
  }
  const auto step = plotting_step(in.DELT, in.PLTDT, in.TWFIN, below);
  if (!step) {
    rows.push_back("No DELT or PLTDT near them plots.");
  } else {
    if (step->PLTDT == in.PLTDT) {
      rows.push_back("DELT = " + bare_number_form(step->DELT) + " would plot.");
    } else if (step->DELT == in.DELT) {
      rows.push_back("PLTDT = " + bare_number_form(step->PLTDT) + " would plot.");
    } else {
      rows.push_back("DELT = " + bare_number_form(step->DELT) +
                     " with PLTDT = " + bare_number_form(step->PLTDT));
      rows.push_back("would plot.");
    }
  }
  return rows;
}

// The cell Reynolds number's meaning for ALPHA, in one row: central
// differences (ALPHA 0) stay free of wiggles while it is at most 2; above
// that the upwind share (ALPHA towards 1) keeps the run smooth.
std::string cell_reynolds_row(Wide cell_reynolds) {
  return cell_reynolds <= 2 ? "  at most 2: ALPHA 0 (central) fits"
                            : "  over 2: ALPHA near 1 (upwind)";
}

// The rows that name a DELT below every limit (`limits`: "both", or "all"
// with a heat or dye limit), for a DELT above one: the step near the limit that also meets every
// plot time where there is one, else nine tenths of the lower limit, rounded down to two digits.
std::vector<std::string> stable_step_rows(const InputParameters& in, Wide below,
                                          const char* limits) {
  const std::string lead = std::string("A DELT below ") + limits + ": ";
  if (const auto step = in.PLTDT > 0 && in.TWFIN > 0
                            ? plotting_step(in.DELT, in.PLTDT, in.TWFIN, below)
                            : std::nullopt) {
    if (step->PLTDT == in.PLTDT)
      return {lead + bare_number_form(step->DELT)};
    return {lead + bare_number_form(step->DELT),
            "with PLTDT = " + bare_number_form(step->PLTDT) + " (it plots)."};
  }
  const Wide digit = std::pow(10.0, std::floor(std::log10(0.9 * below)) - 1);
  Real delt = static_cast<Real>(std::floor(0.9 * below / digit) * digit);
  if (!(Wide{delt} < below))
    delt = std::nextafter(delt, Real{0});
  return {lead + bare_number_form(delt)};
}

// The speed that a run from the start field is expected to reach: that of
// what drives the flow fastest, or of the start field. A flow driven only by
// a body force or by pressure sides has no speed known beforehand: 0.
Wide expected_speed(const InputParameters& in, bool start_field) {
  Wide speed = fastest_drive(in).speed;
  if (start_field)
    speed = std::max({speed, std::fabs(Wide{in.UI}), std::fabs(Wide{in.VI})});
  return speed;
}

}  // namespace

std::string check_figure_form(Wide value) {
  if (!std::isfinite(value) || value == 0)
    return number_form(static_cast<Real>(value));
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.*e", kFigureDigits - 1, value);
  return number_form(static_cast<Real>(std::strtod(digits, nullptr)));
}

PlotFollow follow_plots(Real DELT, Real PLTDT, Real TWFIN) {
  PlotFollow f;
  // Where TIME stops growing, however many cycles that takes.
  if (const Real stop = time_stops_growing(0, DELT); stop < TWFIN) {
    f.kind = PlotFollow::kStalled;
    f.at = stop;
    return f;
  }
  Real TIME = 0;
  Real PLT = sum(0, PLTDT);  // advanced by the plot before the first cycle
  for (long cycle = 1; cycle <= kFollowedCycles; ++cycle) {
    const Real next = sum(TIME, DELT);
    if (!(next > TIME)) {
      f.kind = PlotFollow::kStalled;
      f.at = TIME;
      return f;
    }
    TIME = next;
    if (TIME == PLT) {
      ++f.plots;
      PLT = sum(PLT, PLTDT);
    } else if (TIME > PLT && PLT <= TWFIN) {
      // TIME only grows: once past PLT it never equals it, and PLT stays.
      f.kind = PlotFollow::kMissed;
      f.at = PLT;
      return f;
    }
    if (TIME >= TWFIN) {
      f.kind = PlotFollow::kReachesEnd;
      return f;
    }
  }
  return f;
}

std::optional<PlottingStep> plotting_step(Real DELT, Real PLTDT, Real TWFIN) {
  return plotting_step(DELT, PLTDT, TWFIN, kNoLimit);
}

std::optional<PlottingStep> plotting_step(Real DELT, Real PLTDT, Real TWFIN, Wide below) {
  if (!(DELT > 0 && PLTDT > 0 && std::isfinite(DELT) && std::isfinite(PLTDT) && below > 0))
    return std::nullopt;
  auto plots = [TWFIN, below](Real delt, Real pltdt) {
    if (!(delt > 0 && Wide{delt} < below))
      return false;
    const PlotFollow f = follow_plots(delt, pltdt, TWFIN);
    return f.kind == PlotFollow::kReachesEnd || f.kind == PlotFollow::kUnknown;
  };
  // The steps are sought near DELT, or just under the limit when DELT is not
  // below it (the largest step that keeps the run stable).
  const Wide near = std::min(Wide{DELT}, below);
  // PLTDT/2^k, the halvings of the plot interval nearest to that first (the
  // smaller one first when it lies between two of them).
  const int k = static_cast<int>(std::floor(std::log2(Wide{PLTDT} / near)));
  for (int tried : {k + 1, k, k + 2, k - 1}) {
    if (tried < 0)
      continue;
    const Real delt = static_cast<Real>(std::ldexp(Wide{PLTDT}, -tried));
    if (plots(delt, PLTDT))
      return PlottingStep{delt, PLTDT};
  }
  // A power of two nearest to that (halved until it is under the limit), with
  // PLTDT made a whole multiple of it: both sums are then exact.
  Real delt = static_cast<Real>(std::exp2(std::round(std::log2(near))));
  while (delt > 0 && !(Wide{delt} < below))
    delt = static_cast<Real>(Wide{delt} / 2);
  const Real pltdt = static_cast<Real>(std::max(1.0, std::round(Wide{PLTDT} / delt)) * delt);
  if (plots(delt, pltdt))
    return PlottingStep{delt, pltdt};
  return std::nullopt;
}

const char* blocked_flow_text(const SimulationState& s) {
  const FlowWay way = flow_way(s);
  return way.trapped ? kNoWayThrough[*way.trapped] : nullptr;
}

bool first_cycle_stalls(const InputParameters& in, bool start_field) {
  // Beyond the tried sizes: the point iteration never got an impulsively
  // started cavity of 128 x 128 cells through its first cycle, whatever OMG,
  // and the line iteration (without over-relaxation) does worse on large
  // grids; so a larger grid cannot start whenever something drives the flow.
  const Wide limit = point_iteration_chosen(in.OMG) ? kPointTrialElements : kLineTrialElements;
  if ((Wide{in.IBAR} + 4) * (Wide{in.JBAR} + 4) > limit)
    return flow_is_driven(in, start_field);
  // The preparation of a run and its first cycle, as the run makes them, with
  // the steps the run takes.
  SimulationState s;
  static_cast<InputParameters&>(s) = in;
  derived_constant_pass(s);
  if (start_field)
    fill_start_field(s);
  steps::boundary_conditions(s);
  steps::time_level_copy(s);
  s.TIME = sum(s.TIME, s.DELT);
  s.CYCLE = 1;
  s.ITER = 0;
  s.NOCONV = 1;
  MultigridPressure unused;  // the trial is of the setup's own iteration
  return !advance_cycle(s, PressureMethod::kSetup, unused).converged;
}

// The floor of EPSI. A pressure change moves a face by DELT*dP/DELX, and a
// single-precision face of speed |u| keeps its value only to about 2^-24 |u|:
// smaller changes are lost, so the divergence of a cell, its face differences
// over DELX and DELY, cannot be brought much below 2^-24 |u| (1/DELX + 1/DELY).
// How close a method comes to that was measured on developed flows (the
// largest EPSI at which a run from a restart file stopped at the iteration
// limit within 2000 cycles, and the smallest that ran them all, as multiples
// of that estimate, |u| the largest face speed):
//  - point iteration (OMG 1.8), the cavity of Re 100 on 32 x 32 cells at
//    T = 10 (|u| .90): stopped at 1.02, ran at 1.17;
//  - line iteration, the same cavity: stopped at .58, ran at .87;
//  - multigrid, the same cavity: stopped at .29, ran at .44; the cavity of
//    Re 1000 on 128 x 128 cells at T = 60 (|u| .94): stopped at .35 (5E-6),
//    ran at .42; a Taylor-Green vortex u = sin 2 pi x cos 2 pi y on 128 x 128
//    periodic cells of 1/128 (|u| 1): stopped at .52 (8E-6), ran at .59.
// The floor of each method is the multiple that ran, a little rounded up.
constexpr Wide kPointFloor = 1.2;
constexpr Wide kLineFloor = .9;
constexpr Wide kMultigridFloor = .6;

Wide epsi_floor(const InputParameters& in, Wide speed, bool multigrid) {
  if (!(in.DELX > 0 && in.DELY > 0 && std::isfinite(speed)))
    return 0;
  const Wide factor = multigrid                        ? kMultigridFloor
                      : point_iteration_chosen(in.OMG) ? kPointFloor
                                                       : kLineFloor;
  return factor * std::ldexp(speed, -24) * (1 / Wide{in.DELX} + 1 / Wide{in.DELY});
}

std::vector<std::string> epsi_warning(const InputParameters& in, Wide speed, bool multigrid) {
  const Wide floor = epsi_floor(in, speed, multigrid);
  if (!(floor > 0 && in.EPSI < floor))
    return {};
  // Two digits, rounded up: the EPSI named is not itself below the floor.
  const Wide digit = std::pow(10.0, std::floor(std::log10(floor)) - 1);
  Real least = static_cast<Real>(std::ceil(floor / digit) * digit);
  if (Wide{least} < floor)
    least = std::nextafter(least, std::numeric_limits<Real>::infinity());
  return {"EPSI is below what single precision", "reaches on this grid at this speed:",
          "ask for EPSI = " + bare_number_form(least) + " or more."};
}

Wide largest_face_speed(const SimulationState& s) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  Wide speed = 0;
  for (int J = 1; J <= jlast; ++J) {
    for (int I = 1; I <= ilast; ++I) {
      if (J >= 2)
        speed = std::max(speed, Wide{std::fabs(s.U(I, J))});
      if (I >= 2)
        speed = std::max(speed, Wide{std::fabs(s.V(I, J))});
    }
  }
  return speed;
}

// The heat figures of the check: its limit of the time step (the dye's when
// it diffuses faster), and the rows of the Prandtl and Rayleigh numbers.
struct HeatFigures {
  std::optional<Wide> limit;
  bool by_dye = false;  // the limit is the dye's
  std::vector<std::string> rows;
};

// The limit of explicit diffusion with `diffusivity` on the grid.
Wide diffusion_limit(const InputParameters& in, Wide diffusivity) {
  return 1 / (2 * diffusivity * (1 / (Wide{in.DELX} * in.DELX) + 1 / (Wide{in.DELY} * in.DELY)));
}

// The dye's own limit when it diffuses faster than the heat (or without
// heat), with its row.
void dye_limit(const InputParameters& in, HeatFigures& h) {
  if (!in.DYE || !(in.KDYE > 0) || (in.HEAT && !(in.KDYE > in.KAPPA)))
    return;
  h.limit = diffusion_limit(in, in.KDYE);
  h.by_dye = true;
  h.rows.push_back("Dye limit          DELT <" + number_form(static_cast<Real>(*h.limit)));
}

HeatFigures heat_figures(const InputParameters& in) {
  HeatFigures h;
  if (!in.HEAT) {
    dye_limit(in, h);
    return h;
  }
  if (!(in.KAPPA > 0)) {
    h.rows.push_back("Heat: KAPPA is not above 0");
    return h;
  }
  h.limit = diffusion_limit(in, in.KAPPA);
  if (in.NU > 0)
    h.rows.push_back("Prandtl number       Pr =" +
                     number_form(static_cast<Real>(Wide{in.NU} / in.KAPPA)));
  const Wide width = std::fabs(Wide{in.IBAR} * in.DELX),
             height = std::fabs(Wide{in.JBAR} * in.DELY);
  const std::pair<const SideTemperature&, Side> sides[] = {
      {in.TL, kLeft}, {in.TR, kRight}, {in.TT, kTop}, {in.TB, kBottom}};
  Wide dT = 0, L = 0;
  for (const auto& [a, side_a] : sides) {
    for (const auto& [b, side_b] : sides) {
      if (!a.fixed || !b.fixed || !(Wide{a.value} - b.value > dT))
        continue;
      dT = Wide{a.value} - b.value;
      const bool across_x =
          (side_a == kLeft || side_a == kRight) && (side_b == kLeft || side_b == kRight);
      const bool across_y =
          (side_a == kTop || side_a == kBottom) && (side_b == kTop || side_b == kBottom);
      L = across_x ? width : across_y ? height : std::max(width, height);
    }
  }
  const Wide g = std::hypot(Wide{in.GX}, Wide{in.GY});
  if (dT > 0 && in.NU > 0 && g > 0)
    h.rows.push_back("Rayleigh number      Ra =" +
                     number_form(static_cast<Real>(g * std::fabs(Wide{in.BETA}) * dT * L * L * L /
                                                   (Wide{in.NU} * in.KAPPA))));
  else
    h.rows.push_back("Rayleigh number: nothing heats");
  h.rows.push_back("Heat limit         DELT <" + number_form(static_cast<Real>(*h.limit)));
  dye_limit(in, h);
  return h;
}

SetupCheck check_setup(const InputParameters& in, const SetupCheckOptions& options) {
  SetupCheck c;
  const HeatFigures heat = heat_figures(in);
  const Drive drive = fastest_drive(in);
  const bool viscous = in.NU > 0;
  std::optional<Wide> viscous_limit, convective_limit;
  if (viscous) {
    viscous_limit =
        1 / (2 * Wide{in.NU} * (1 / (Wide{in.DELX} * in.DELX) + 1 / (Wide{in.DELY} * in.DELY)));
  }
  if (drive.speed > 0)
    convective_limit = std::min(std::fabs(Wide{in.DELX}), std::fabs(Wide{in.DELY})) / drive.speed;

  const std::optional<BodyReference> body =
      drive.speed > 0 && viscous ? body_reference(in, options) : std::nullopt;
  if (drive.speed == 0) {
    c.figures.push_back("Reynolds number: no wall moves");
  } else if (viscous) {
    if (body) {
      c.figures.push_back("Reynolds number (body) Re =" +
                          check_figure_form(Wide{body->U} * body->L / in.NU));
      c.figures.push_back("  U " + bare_number_form(body->U) + " (" + body->U_source + "), L " +
                          bare_number_form(body->L));
    } else {
      c.figures.push_back("Reynolds number      Re =" +
                          check_figure_form(drive.speed * drive.length / in.NU));
      if (drive.inflow)
        c.figures.push_back(std::string("  from the inflow on the ") + drive.inflow);
    }
    const Wide cell_reynolds = drive.speed * drive.cell / in.NU;
    c.figures.push_back("Cell Reynolds number    =" + check_figure_form(cell_reynolds));
    c.figures.push_back(cell_reynolds_row(cell_reynolds));
  } else {
    c.figures.push_back("Reynolds number: NU is not above 0");
  }
  if (viscous_limit)
    c.figures.push_back("Viscous limit      DELT <" + check_figure_form(*viscous_limit));
  if (convective_limit)
    c.figures.push_back("Convective limit   DELT <" + check_figure_form(*convective_limit));
  c.figures.insert(c.figures.end(), heat.rows.begin(), heat.rows.end());
  c.figures.push_back("Time step          DELT =" + number_form(in.DELT));
  // Values that can only give nonsense, one row each.
  std::vector<std::string> nonsense;
  auto negative = [&nonsense](const char* name, Real value) {
    if (value < 0)
      nonsense.push_back(std::string(name) + " = " + bare_number_form(value) + " is negative.");
  };
  negative("NU", in.NU);
  negative("DELX", in.DELX);
  negative("DELY", in.DELY);
  negative("DELT", in.DELT);
  if (in.HEAT)
    negative("KAPPA", in.KAPPA);
  if (in.DYE)
    negative("KDYE", in.KDYE);
  if (!(in.ALPHA >= 0 && in.ALPHA <= 1))
    nonsense.push_back("ALPHA = " + bare_number_form(in.ALPHA) + " is not 0 to 1.");
  if (point_iteration_chosen(in.OMG) && !(in.OMG > 0 && in.OMG < 2))
    nonsense.push_back("OMG = " + bare_number_form(in.OMG) + " is not between 0 and 2.");
  if (!(in.PLTDT > 0))
    nonsense.push_back("PLTDT = " + bare_number_form(in.PLTDT) + " is not above 0.");
  if (!(in.TWFIN > 0))
    nonsense.push_back("TWFIN = " + bare_number_form(in.TWFIN) + " is not above 0.");
  for (const std::string& row : nonsense)
    c.warnings.push_back({row});

  // The trial cycle means something only when the values are sensible. A run
  // that stops in its first cycle is the surest failure: its warning comes
  // before those of what may go wrong later, so the page never leaves it out.
  // Fluid with no way out stops every pressure method, so then no method is
  // advised.
  const FlowWay way = flow_way(in);
  if (way.trapped) {
    c.warnings.push_back({"No way through: the fluid from the",
                          std::string("inflow on the ") + kSideNames[*way.trapped] + " cannot flow",
                          "out. The run would stop in its", "first cycle, multigrid or not."});
  } else if (!options.multigrid && nonsense.empty() &&
             first_cycle_stalls(in, options.start_field)) {
    // Where the page offers its key, the warning names it; else the option.
    c.choose_multigrid = options.choose_multigrid;
    c.warnings.push_back(
        {std::string("The ") + (point_iteration_chosen(in.OMG) ? "point" : "line") +
             " iteration cannot get",
         "through the first cycle of this grid", "from its start field: try",
         c.choose_multigrid ? "M for multigrid, or G for a" : "--pressure=multigrid, or G for a",
         "developed field from RESTART.DAT."});
  }
  if (way.covered) {
    c.warnings.push_back(
        {"Solid cells cover all of the inflow",
         std::string("on the ") + kSideNames[*way.covered] + ": nothing flows in."});
  }

  const bool above_viscous = viscous_limit && in.DELT > *viscous_limit;
  const bool above_convective = convective_limit && in.DELT > *convective_limit;
  if (above_viscous)
    c.warnings.push_back({"DELT is above the viscous limit:", "the run is likely to blow up."});
  if (above_convective)
    c.warnings.push_back({"DELT is above the convective limit:", "the run is likely to blow up."});
  if (heat.limit && in.DELT > *heat.limit)
    c.warnings.push_back(
        {heat.by_dye ? "DELT is above the dye limit:" : "DELT is above the heat limit:",
         "the run is likely to blow up."});
  // The last of them names a step below every limit.
  if ((above_viscous || above_convective || (heat.limit && in.DELT > *heat.limit)) && in.DELT > 0) {
    const Wide below =
        std::min({viscous_limit.value_or(kNoLimit), convective_limit.value_or(kNoLimit),
                  heat.limit.value_or(kNoLimit)});
    for (std::string& row : stable_step_rows(in, below, heat.limit ? "all" : "both"))
      c.warnings.back().push_back(std::move(row));
  }

  if (in.DELT > 0 && in.PLTDT > 0 && in.TWFIN > 0) {
    const PlotFollow follow = follow_plots(in.DELT, in.PLTDT, in.TWFIN);
    // The step suggested must also keep the run stable.
    const Wide below =
        std::min({viscous_limit.value_or(kNoLimit), convective_limit.value_or(kNoLimit),
                  heat.limit.value_or(kNoLimit)});
    if (follow.kind == PlotFollow::kMissed)
      c.warnings.push_back(plot_warning(in, follow, below));
    else if (follow.kind == PlotFollow::kStalled)
      c.warnings.push_back({"TIME stops growing at " + bare_number_form(follow.at) + ":",
                            "DELT is too small to reach TWFIN."});
  }
  if (std::vector<std::string> rows = epsi_warning(
          in, options.fields_read ? 0 : expected_speed(in, options.start_field), options.multigrid);
      !rows.empty())
    c.warnings.push_back(std::move(rows));

  return c;
}

bool setup_check_page(Machine& machine, const SetupCheck& check) {
  Screen& screen = machine.screen;
  auto write_at = [&screen](int row, int col, std::string_view text) {
    screen.locate(row, col);
    screen.print(text.substr(0, SetupCheck::kRowWidth + 2));
  };
  screen.clear();
  write_at(2, 6, std::string(28, kDoubleLine));
  screen.show_cursor(false);
  write_at(3, 15, "SETUP CHECK");
  write_at(4, 6, std::string(28, kDoubleLine));
  int row = 6;
  for (const std::string& figure : check.figures)
    write_at(row++, 3, figure);
  ++row;
  // The warnings fill the rows up to the separator; what does not fit is
  // summed up in the last row.
  constexpr int kLastRow = 21;
  screen.set_color(12, 0);
  std::size_t shown = 0;
  for (const auto& warning : check.warnings) {
    const bool last = shown + 1 == check.warnings.size();
    if (row + static_cast<int>(warning.size()) - 1 > (last ? kLastRow : kLastRow - 1))
      break;
    for (const std::string& text : warning)
      write_at(row++, 3, text);
    ++shown;
  }
  if (shown < check.warnings.size())
    write_at(kLastRow, 3, "... and " + std::to_string(check.warnings.size() - shown) + " more.");
  screen.set_color(14, 0);
  write_at(22, 3, std::string(34, kSingleLine));
  if (check.choose_multigrid) {
    write_at(23, 3, "C runs the setup anyway, M with");
    write_at(24, 3, "multigrid; any other key: page 1.");
  } else {
    write_at(23, 3, "C runs the setup anyway; any other");
    write_at(24, 3, "key goes back to page 1.");
  }
  machine.beep();
  const std::string key = machine.next_key();
  if (check.choose_multigrid && (key == "M" || key == "m")) {
    check.choose_multigrid();
    return true;
  }
  return key == "C" || key == "c";
}

}  // namespace flowsim
