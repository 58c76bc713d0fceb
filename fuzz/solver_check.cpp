// The solver steps under arbitrary problems: small grids, every side type,
// both geometries, solid cells, parameters in sane and insane ranges, and the
// three pressure methods, run for a few cycles as the run loop runs them.
//
// The input's bytes are read in order, each choice taking one byte (0 once
// the input is used up), so that a short input is a plain problem and every
// byte the fuzzer changes changes one choice.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_checks.hpp"
#include "solver/cycle_steps.hpp"
#include "solver/derived_fields.hpp"
#include "solver/multigrid_pressure.hpp"
#include "solver/pressure_iteration.hpp"
#include "solver/region_shape.hpp"

namespace flowsim::fuzz {
namespace {

class Choices {
 public:
  explicit Choices(std::string_view bytes) : bytes_(bytes) {}
  unsigned byte() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0u; }
  int below(int n) { return static_cast<int>(byte() % static_cast<unsigned>(n)); }
  // A value from the sane list, or (when the byte says so) one of the
  // insane ones or any single-precision bit pattern at all.
  Real value(std::initializer_list<Real> sane) {
    static constexpr Real kInsane[] = {0.0F,  -0.0F, 1E-45F, 1E-30F, -1.0F,
                                       1E19F, 3E38F, -3E38F, 1E30F,  1E-8F};
    const unsigned b = byte();
    if (b < 200)
      return sane.begin()[b % sane.size()];
    if (b < 250)
      return kInsane[b % std::size(kInsane)];
    std::uint32_t bits = 0;
    for (int k = 0; k < 4; ++k)
      bits = (bits << 8) | byte();
    Real x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

enum class Method { kPoint, kLine, kMultigrid };

// The largest divergence over the iterated fluid cells, but those beside an
// open side, whose normal face every method's last boundary pass copies from
// the face inside, that is not within `bound` (a NaN is not); -1 for none.
Wide worst_outside(const SimulationState& s, Wide bound) {
  Wide worst = -1;
  for (int J = subscript(s.JPMIN); J <= loop_last(s.JPMAX); ++J) {
    for (int I = subscript(s.IPMIN); I <= loop_last(s.IPMAX); ++I) {
      const Wide magnitude = std::fabs(Wide{cell_divergence(s, I, J)});
      if (!beside_open_side(s, I, J) && !s.is_solid(I, J) && !(magnitude <= bound))
        worst = std::isnan(magnitude) ? magnitude : std::max(worst, magnitude);
    }
  }
  return worst;
}

// The problem, for the report of a fault.
std::string describe(const SimulationState& s, Method method) {
  std::string d = std::to_string(static_cast<int>(s.IBAR)) + "x" +
                  std::to_string(static_cast<int>(s.JBAR)) + " sides " + std::to_string(s.WL) +
                  " " + std::to_string(s.WR) + " " + std::to_string(s.WT) + " " +
                  std::to_string(s.WB) + " CYL " + std::to_string(s.CYL) +
                  (s.has_solid_cells() ? " with solid cells" : "") + ", DELX " +
                  std::to_string(s.DELX) + " DELY " + std::to_string(s.DELY) + " DELT " +
                  std::to_string(s.DELT) + " EPSI " + std::to_string(s.EPSI) + ", ";
  d += method == Method::kMultigrid ? "multigrid" : method == Method::kLine ? "line" : "point";
  return d + " OMG " + std::to_string(s.OMG);
}

}  // namespace

std::string check_solver(std::string_view bytes) {
  Choices in(bytes);
  SimulationState s;
  const int ibar = 1 + in.below(12), jbar = 1 + in.below(12);
  s.IBAR = static_cast<Real>(ibar);
  s.JBAR = static_cast<Real>(jbar);
  // Side types 0..8: walls, open, periodic, pressure, the inflows and one
  // that acts as a free-slip wall.
  s.WL = static_cast<Int16>(in.below(9));
  s.WR = static_cast<Int16>(in.below(9));
  s.WT = static_cast<Int16>(in.below(9));
  s.WB = static_cast<Int16>(in.below(9));
  s.CYL = static_cast<Real>(in.below(2));
  if (in.below(3) == 0) {
    // A mask of solid cells, one bit each; pictures with a wall one cell thin
    // are refused when they are loaded, so the solver never sees them.
    s.OBSTACLES = {ibar, jbar, std::vector<std::uint8_t>(static_cast<std::size_t>(ibar) * jbar)};
    const unsigned density = 1 + in.below(4);
    for (auto& cell : s.OBSTACLES.solid)
      cell = in.below(8) < static_cast<int>(density);
    if (thin_solid_cell(s.OBSTACLES))
      return {};
  }
  s.DELX = in.value({0.1F, 0.25F, 1, 0.05F, 0.5F});
  s.DELY = in.value({0.1F, 0.2F, 1, 0.05F, 0.5F});
  s.DELT = in.value({0.01F, 0.002F, 0.05F, 0.001F});
  s.NU = in.value({0.01F, 0, 0.1F, 0.001F});
  s.EPSI = in.value({1E-3F, 1E-4F, 1E-2F, 0});
  s.ALPHA = in.value({0.5F, 0, 1, 0.3F});
  s.UI = in.value({0, 0.5F, 1, -1});
  s.VI = in.value({0, -0.5F, 0.25F});
  s.GX = in.value({0, 1, -9.8F});
  s.GY = in.value({0, -9.8F, 1});
  s.VLB = in.value({0, 1});
  s.VRB = in.value({0, -1});
  s.UTB = in.value({1, 0});
  s.UBB = in.value({0, 0.5F});
  s.PBL = in.value({1, 0});
  s.PBR = in.value({0, 1});
  s.PBT = in.value({0, 0.5F});
  s.PBB = in.value({0.5F, 0});
  const Method method = static_cast<Method>(in.below(3));
  s.OMG = method == Method::kLine ? 0 : in.value({1.7F, 1, 1.3F, 1.9F, -1.2F});
  const int cycles = 1 + in.below(3);
  s.PRTDT = 1;

  derived_constant_pass(s);
  fill_start_field(s);
  steps::boundary_conditions(s);
  steps::time_level_copy(s);
  MultigridPressure multigrid(1);
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    s.TIME = static_cast<Real>(Wide{s.TIME} + Wide{s.DELT});
    s.CYCLE = wrap_increment(s.CYCLE);
    s.ITER = 0;
    s.NOCONV = 1;
    steps::tentative_velocity_step(s);
    steps::boundary_conditions(s);
    MultigridOutcome outcome;
    if (method == Method::kMultigrid)
      outcome = multigrid.solve(s);
    else
      steps::pressure_iteration(s);

    if (s.NOCONV == 1) {
      if (s.TIME != kTimeAtLimit)
        return describe(s, method) + ": a call at its limit left TIME at " + std::to_string(s.TIME);
      if (method == Method::kMultigrid && outcome.converged)
        return "multigrid said it converged with NOCONV = 1";
      return {};  // the run ends here, as the run loop ends it
    }
    if (s.NOCONV != 0)
      return "NOCONV is " + std::to_string(s.NOCONV);
    if (!fields_finite(s))
      return describe(s, method) + ": a converged cycle left fields that are not finite";
    // The multigrid cycles test every cell as the call leaves it. The point
    // iteration tests each cell before its own correction (with
    // over-relaxation beyond 4/3 it may then leave up to |1 - OMG| + OMG/2 of
    // EPSI), and its last boundary pass copies the faces of periodic and
    // inflow sides and closes those of bodies after the test: its bound is
    // held on the rectangle of walls, open and pressure sides only. The line
    // iteration tests each cell before its column's solve, whose changes can
    // leave cells far above EPSI (the method as it is specified): only its
    // honest end is held.
    const bool cycles_converged = method == Method::kMultigrid && !outcome.fell_back;
    const auto plain_side = [](Int16 w) { return w != 4 && !is_inflow_type(w); };
    const bool plain_region = !s.has_solid_cells() && plain_side(s.WL) && plain_side(s.WR) &&
                              plain_side(s.WT) && plain_side(s.WB);
    const Wide omg = s.OMG;
    const bool point = !cycles_converged && point_iteration_chosen(s.OMG);
    const Wide allowance = point ? std::max(1.0, std::fabs(1 - omg) + omg / 2) : 1.0;
    const Wide worst = worst_outside(s, allowance * Wide{s.EPSI});
    if ((cycles_converged || (point && plain_region)) && worst != -1)
      return describe(s, method) + ", cycle " + std::to_string(cycle) + ": a cell's divergence " +
             std::to_string(worst) + " is above " + std::to_string(allowance) + " EPSI" +
             (outcome.fell_back ? " (fell back)" : "");
    steps::time_level_copy(s);
  }
  return {};
}

}  // namespace flowsim::fuzz
