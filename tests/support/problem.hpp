// The one way the tests and benchmarks set up a problem: the input parameters
// of a small closed box, changed by name where a test needs it, then the
// derived-constant pass as every run makes it.
//
//   SimulationState s = Problem(4, 3).cells(0.5F, 0.25F).sides(2).state();
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "solver/state.hpp"

namespace flowsim::testing {

// The run variables at the start of a cycle, as the run loop sets them
// before the cycle's steps: TIME advanced by DELT, CYCLE counted on, ITER 0
// and NOCONV 1.
inline void begin_cycle(SimulationState& s) {
  s.TIME = advanced_time(s.TIME, s.DELT);
  s.CYCLE = wrap_increment(s.CYCLE);
  s.ITER = 0;
  s.NOCONV = 1;
}

// A solid-cell picture from rows of text, the top row first: '#' for a solid
// cell, any other character for fluid.
inline SolidPicture picture_of(const std::vector<std::string>& rows) {
  SolidPicture picture;
  picture.rows = static_cast<int>(rows.size());
  picture.columns = rows.empty() ? 0 : static_cast<int>(rows.front().size());
  for (const std::string& row : rows)
    for (char cell : row)
      picture.solid.push_back(cell == '#' ? 1 : 0);
  return picture;
}

// A quantity as a formula of the position (x, y) where it is stored.
using FlowFormula = std::function<double(double, double)>;

class Problem {
 public:
  // IBAR x JBAR cells of 1 x 1 with free-slip walls on every side, DELT .01,
  // OMG 1.5, EPSI 1E-3 and PRTDT 1; every other parameter 0, no obstacles.
  Problem(Real IBAR, Real JBAR) {
    in_.IBAR = IBAR;
    in_.JBAR = JBAR;
    in_.DELX = in_.DELY = 1;
    in_.DELT = 0.01F;
    in_.OMG = 1.5F;
    in_.EPSI = 1E-3F;
    in_.WL = in_.WR = in_.WT = in_.WB = 1;
    in_.PRTDT = 1;
  }

  // The unit square in n x n cells.
  static Problem unit_square(int n) {
    const Real side = static_cast<Real>(1.0 / n);
    return Problem(static_cast<Real>(n), static_cast<Real>(n)).cells(side, side);
  }

  Problem& cells(Real DELX, Real DELY) {
    return with([&](InputParameters& in) { in.DELX = DELX, in.DELY = DELY; });
  }
  Problem& time_step(Real DELT) {
    return with([&](InputParameters& in) { in.DELT = DELT; });
  }
  Problem& relaxation(Real OMG) {
    return with([&](InputParameters& in) { in.OMG = OMG; });
  }
  Problem& tolerance(Real EPSI) {
    return with([&](InputParameters& in) { in.EPSI = EPSI; });
  }
  Problem& viscosity(Real NU) {
    return with([&](InputParameters& in) { in.NU = NU; });
  }
  // CYL 1: axisymmetric flow with x as the radius; 0: plane flow.
  Problem& axisymmetric(Real CYL = 1) {
    return with([&](InputParameters& in) { in.CYL = CYL; });
  }
  // The donor-cell weight: 0 centred differences, 1 fully upwind.
  Problem& donor_cell(Real ALPHA) {
    return with([&](InputParameters& in) { in.ALPHA = ALPHA; });
  }
  // The body acceleration in +x and +y.
  Problem& body_force(Real GX, Real GY) {
    return with([&](InputParameters& in) { in.GX = GX, in.GY = GY; });
  }
  // The velocity of the interior cells at the start of a run.
  Problem& start_velocity(Real UI, Real VI) {
    return with([&](InputParameters& in) { in.UI = UI, in.VI = VI; });
  }
  // The type of every side, or of each.
  Problem& sides(Int16 type) { return sides(type, type, type, type); }
  Problem& sides(Int16 WL, Int16 WR, Int16 WT, Int16 WB) {
    return with([&](InputParameters& in) { in.WL = WL, in.WR = WR, in.WT = WT, in.WB = WB; });
  }
  // The wall velocities of the no-slip sides, left, right, top and bottom:
  // along each side (VLB, VRB in y; UTB, UBB in x).
  Problem& wall_velocities(Real VLB, Real VRB, Real UTB, Real UBB) {
    return with(
        [&](InputParameters& in) { in.VLB = VLB, in.VRB = VRB, in.UTB = UTB, in.UBB = UBB; });
  }
  // The pressures of the pressure sides, left, right, top and bottom.
  Problem& side_pressures(Real PBL, Real PBR, Real PBT, Real PBB) {
    return with(
        [&](InputParameters& in) { in.PBL = PBL, in.PBR = PBR, in.PBT = PBT, in.PBB = PBB; });
  }
  // The plot's velocity scale and colour factor.
  Problem& plot_scale(Real VELMX, Real CF) {
    return with([&](InputParameters& in) { in.VELMX = VELMX, in.CF = CF; });
  }
  // The times between plots and between listings.
  Problem& intervals(Real PLTDT, Real PRTDT) {
    return with([&](InputParameters& in) { in.PLTDT = PLTDT, in.PRTDT = PRTDT; });
  }
  Problem& printer_copy(std::string HDCPY) {
    return with([&](InputParameters& in) { in.HDCPY = std::move(HDCPY); });
  }
  // Heat on, with the diffusivity, the expansion coefficient of the buoyancy
  // and the start temperature; the sides insulated until `side_temperatures`.
  Problem& heat(Real KAPPA, Real BETA = 0, Real TI = 0) {
    return with(
        [&](InputParameters& in) { in.HEAT = true, in.KAPPA = KAPPA, in.BETA = BETA, in.TI = TI; });
  }
  // The sides' temperatures, left, right, top and bottom; none: insulated.
  Problem& side_temperatures(std::optional<Real> TL, std::optional<Real> TR, std::optional<Real> TT,
                             std::optional<Real> TB) {
    const auto side = [](std::optional<Real> t) {
      return t ? SideTemperature{true, *t} : SideTemperature{};
    };
    return with([&](InputParameters& in) {
      in.TL = side(TL), in.TR = side(TR), in.TT = side(TT), in.TB = side(TB);
    });
  }
  // Dye on, as a KDYE line turns it on, with its diffusivity.
  Problem& dye(Real KDYE) {
    return with([&](InputParameters& in) { in.DYE = true, in.KDYE = KDYE; });
  }
  // Solid cells drawn as rows of text (see picture_of).
  Problem& obstacles(const std::vector<std::string>& rows) { return obstacles(picture_of(rows)); }
  // Solid cells as a picture made otherwise.
  // Partly covered cells keep their shares and walls (--sub-cell).
  Problem& sub_cell() {
    sub_cell_ = true;
    return *this;
  }
  Problem& obstacles(SolidPicture picture) {
    return with([&](InputParameters& in) { in.OBSTACLES = std::move(picture); });
  }
  // Any other parameter.
  Problem& with(const std::function<void(InputParameters&)>& change) {
    change(in_);
    return *this;
  }

  const InputParameters& inputs() const { return in_; }

  // The state after the derived-constant pass: every array 0.
  SimulationState state() const {
    SimulationState s;
    static_cast<InputParameters&>(s) = in_;
    s.SUB_CELL = sub_cell_;
    derived_constant_pass(s);
    return s;
  }

  // The same with U, V and P on every element of the arrays (the frame
  // included) from formulas at the places each is stored: U(I,J) at
  // ((I-1) DELX, (J-1.5) DELY), V(I,J) at ((I-1.5) DELX, (J-1) DELY), P(I,J)
  // at the cell centre ((I-1.5) DELX, (J-1.5) DELY).
  SimulationState flow(const FlowFormula& u, const FlowFormula& v, const FlowFormula& p) const {
    SimulationState s = state();
    const Wide dx = in_.DELX, dy = in_.DELY;
    for (int J = 0; J <= s.U.jdim(); ++J) {
      for (int I = 0; I <= s.U.idim(); ++I) {
        s.U(I, J) = static_cast<Real>(u((I - 1) * dx, (J - 1.5) * dy));
        s.V(I, J) = static_cast<Real>(v((I - 1.5) * dx, (J - 1) * dy));
        s.P(I, J) = static_cast<Real>(p((I - 1.5) * dx, (J - 1.5) * dy));
      }
    }
    return s;
  }

 private:
  InputParameters in_;
  bool sub_cell_ = false;
};

}  // namespace flowsim::testing
