// The one shared state of the simulator.
//
// The flow region is a rectangle of IBAR x JBAR equal cells, DELX wide and
// DELY high, on a staggered grid: P(I,J) at the centre of cell (I,J), U(I,J)
// on its right face, V(I,J) on its top face. Interior cells are I = 2..ILAST,
// J = 2..JLAST; the one-cell frame around them holds the boundary values. The
// arrays have subscripts 0..IDIM and 0..JDIM, of which only 1..ILAST+1 and
// 1..JLAST+1 are used.
//
// Every grid loop of the system runs its counter upward in steps of 1 from the
// first bound to the last, both included, the last bound taken once on entry.
// The counters are plain integers local to each loop: every value they take is
// a whole number that a single-precision counter would hold exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/field.hpp"
#include "core/numbers.hpp"
#include "solver/solid_mask.hpp"

namespace flowsim {

// A point (X, Y) of the region at which dye is released.
struct DyePoint {
  Real X = 0;
  Real Y = 0;
};

// A side's temperature: fixed at `value`, or insulated (no heat crosses it).
struct SideTemperature {
  bool fixed = false;  // false: insulated (a blank value on its line)
  Real value = 0;      // the fixed temperature
  bool operator==(const SideTemperature&) const = default;
};

// Input parameters, in the order of the setup data's value lines, the
// obstacle picture loaded with them, and the heat parameters of the named
// lines beyond the 32 value lines. Without a KAPPA line HEAT is false, and no
// step, output or array knows of temperatures. The dye is on with a KDYE
// line's value or a release from the command line (has_dye); without it C is
// empty, and no step or output knows of dye.
struct InputParameters {
  Real IBAR = 0;           // number of interior columns
  Real JBAR = 0;           // number of interior rows
  Real DELX = 0;           // cell width
  Real DELY = 0;           // cell height
  Real CYL = 0;            // 0 plane flow, 1 axisymmetric flow with x as the radius
  Real UI = 0;             // initial U of the interior cells
  Real VI = 0;             // initial V of the interior cells
  Real GX = 0;             // body acceleration in +x
  Real GY = 0;             // body acceleration in +y
  Real NU = 0;             // kinematic viscosity; 0 switches the viscous terms off
  Real DELT = 0;           // time step
  Real TWFIN = 0;          // time at which the run loop stops
  Real EPSI = 0;           // convergence tolerance of the cell divergence
  Real OMG = 0;            // over-relaxation factor; ABS(OMG) < 1E-6 selects the line method
  Real ALPHA = 0;          // donor-cell weight: 0 centred, 1 fully upwind
  Int16 WL = 0;            // boundary type of the left side
  Real VLB = 0;            // wall velocity (in y) of a no-slip left side
  Real PBL = 0;            // pressure of a pressure-boundary left side
  Int16 WR = 0;            // boundary type of the right side
  Real VRB = 0;            // wall velocity (in y) of a no-slip right side
  Real PBR = 0;            // pressure of a pressure-boundary right side
  Int16 WT = 0;            // boundary type of the top side
  Real UTB = 0;            // wall velocity (in x) of a no-slip top side
  Real PBT = 0;            // pressure of a pressure-boundary top side
  Int16 WB = 0;            // boundary type of the bottom side
  Real UBB = 0;            // wall velocity (in x) of a no-slip bottom side
  Real PBB = 0;            // pressure of a pressure-boundary bottom side
  Real PLTDT = 0;          // time between plots
  Real PRTDT = 0;          // time between listings
  Real VELMX = 0;          // velocity drawn with the length of the shorter cell side
  Real CF = 0;             // colour factor of the plot
  std::string HDCPY;       // "Y" or "N": whether the listings also go to the printer
  SolidPicture OBSTACLES;  // solid cells of the region; empty for none
  bool HEAT = false;       // the setup has a KAPPA line with a value: temperature is on
  Real KAPPA = 0;          // thermal diffusivity
  Real BETA = 0;           // thermal expansion coefficient of the buoyancy
  Real TI = 0;             // start temperature, and the reference of the buoyancy
  SideTemperature TL;      // temperature of the left side
  SideTemperature TR;      // of the right side
  SideTemperature TT;      // of the top side
  SideTemperature TB;      // of the bottom side
  // The dye: on with a KDYE line's value or a release (has_dye).
  bool DYE = false;             // the setup has a KDYE line with a value
  Real KDYE = 0;                // diffusivity of the dye
  std::vector<DyePoint> DYEAT;  // where dye is released (--dye X,Y), in their order
  int DYEBANDS = 0;             // bands of dye across each inflow side (--dye-bands N)
};

// Variables of a run.
struct RunVariables {
  Real TIME = 0;     // simulated time; 1E10 after the pressure iteration hit its limit
  Int32 CYCLE = 0;   // cycles done (32 bits: a long run counts on past 32767)
  Int16 ITER = 0;    // pressure iterations of the current cycle
  Int16 NOCONV = 0;  // 1 while the pressure iteration has not converged
  Real PLT = 0;      // next plot time
  Real PRT = 0;      // next listing time
  Real OPTREQ = 0;   // above 0 when the plot saw the options key
};

// Constants derived from the input parameters after every problem setup.
struct DerivedConstants {
  Real ILAST = 0;   // IBAR + 1, last interior column
  Real JLAST = 0;   // JBAR + 1, last interior row
  Real IDIM = 0;    // ILAST + 2, upper bound of the first array subscript
  Real JDIM = 0;    // JLAST + 2, upper bound of the second array subscript
  Real NDIM = 0;    // (IDIM + JDIM)/2 + ABS(IDIM - JDIM), unrounded bound of TDA and TDB
  Real DXINV = 0;   // 1/DELX
  Real DYINV = 0;   // 1/DELY
  Real PRELAX = 0;  // pressure change per unit divergence of the point iteration
  Real IPMIN = 0;   // first column of the pressure iteration
  Real IPMAX = 0;   // last column of the pressure iteration
  Real JPMIN = 0;   // first row of the pressure iteration
  Real JPMAX = 0;   // last row of the pressure iteration
};

// The field arrays and the work arrays of the line iteration.
struct Fields {
  Field2D U;     // x-velocity on right faces, current time level
  Field2D V;     // y-velocity on top faces, current time level
  Field2D P;     // pressure over density at cell centres
  Field2D UOLD;  // U at the start of the current cycle
  Field2D VOLD;  // V at the start of the current cycle
  Field1D TDA;   // line-method recurrence coefficient of the next cell's change
  Field1D TDB;   // line-method recurrence constant
  Field2D T;     // temperature at cell centres (empty without heat)
  Field2D TOLD;  // T at the start of the current cycle (empty without heat)
  Field2D C;     // dye concentration, 0 to 1, at cell centres (empty without dye)
  Field2D COLD;  // C at the start of the current cycle (empty without dye)
};

// What the derived-constant pass makes of the inflow sides: the share of the
// side's speed that each boundary face of an inflow side carries. (The solid
// cells it makes of the obstacle picture are the state's SolidMask.)
struct RegionShape {
  std::vector<Real> INFLL;  // inflow share of U(1,J), by J (left side of type 6 or 7)
  std::vector<Real> INFLR;  // of U(ILAST,J), by J
  std::vector<Real> INFLT;  // of V(I,JLAST), by I
  std::vector<Real> INFLB;  // of V(I,1), by I
};

// The solid cells are the SolidMask the state is made of: is_solid(I, J),
// has_solid_cells() and the flags SOLID, SOLID_STRIDE are its members.
struct SimulationState : InputParameters,
                         RunVariables,
                         DerivedConstants,
                         Fields,
                         SolidMask,
                         RegionShape {};

// The last counter value of a loop "for K = first TO bound": the largest whole
// number not above the bound.
inline int loop_last(Real bound) {
  return static_cast<int>(int_floor(bound));
}

// A real used as a subscript, rounded to the nearest integer, ties to even.
inline int subscript(Real value) {
  return static_cast<int>(round_half_even(value));
}

// The array capacity. Each 2-D array holds (IBAR + 4)(JBAR + 4) values; grids up
// to 4096 x 4096 cells (about 67 MB per array) are accepted, larger ones are
// refused at setup and by the array creation.
constexpr long kMaxCellsPerSide = 4096;
constexpr long kMaxArrayElements = (kMaxCellsPerSide + 4) * (kMaxCellsPerSide + 4);

// Whether a grid of IBAR x JBAR cells fits the array capacity.
bool grid_fits_capacity(Wide IBAR, Wide JBAR);

// The derived-constant pass: sizes the grid, creates the seven arrays afresh
// (every element 0; with heat also T and TOLD, at TI with the sides' frame), computes the constants
// and resets TIME, CYCLE, PLT, PRT and OPTREQ. The plot geometry that follows it belongs to the
// display. Throws SystemError("Subscript out of range") for a grid over the capacity.
void derived_constant_pass(SimulationState& s);
// The constants of that pass that follow from the time step, the viscosity
// and the grid spacing (DXINV, DYINV, PRELAX, the bounds of the pressure
// iteration), computed again as the pass computes them, for a value changed
// while a run goes on: the fields, TIME and the counters stay as they are.
void derive_step_constants(SimulationState& s);

// The start field of a new run, after the derived-constant pass: U = UI and
// V = VI for I = 2 TO ILAST and J = 2 TO JLAST.
void fill_start_field(SimulationState& s);

}  // namespace flowsim
