// The setup check before a run: the figures that decide whether a run of the
// applied setup will work (Reynolds numbers, the explicit stability limits of
// the time step), and the warnings that follow from them. The warnings do not
// block: the user may run the setup anyway.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.hpp"
#include "solver/state.hpp"

namespace flowsim {

struct SetupCheckOptions {
  bool multigrid = false;    // the multigrid pressure method is on: no grid hint
  bool start_field = true;   // the run starts from UI, VI (false after Alter: from rest)
  bool fields_read = false;  // the run starts from a restart file's fields: the floor of
                             // EPSI is judged by them once they are read (epsi_warning)
  // For the setup visit: the command line chose the method, so the setup's
  // PRESSURE line does not decide `multigrid`.
  bool pressure_given = false;
  std::optional<Real> reference_U = std::nullopt;  // --reference U,L of the bodies' numbers
  std::optional<Real> reference_L = std::nullopt;
  // For the setup visit: what the check page's M key does when the setup's
  // iteration cannot get through the first cycle (the run then takes the
  // multigrid method); without it the page offers no such key.
  std::function<void()> choose_multigrid = nullptr;
};

// What the check found: one screen row per figure, and each warning as the
// rows it needs. Every row is at most kRowWidth characters.
struct SetupCheck {
  static constexpr std::size_t kRowWidth = 36;
  std::vector<std::string> figures;
  std::vector<std::vector<std::string>> warnings;
  // Set when the first cycle stalls and the page may offer multigrid: M
  // calls it and runs the setup.
  std::function<void()> choose_multigrid = nullptr;
};

// A figure that the check computes (a Reynolds number, a limit of the time
// step), rounded to the digits it means: kFigureDigits significant digits
// in the program's number form (" 1000 " for 999.9999, " .02441 ").
inline constexpr int kFigureDigits = 4;
std::string check_figure_form(Wide value);

// How the plots of a run follow one another, summed exactly as the run sums
// TIME (DELT after DELT) and PLT (PLTDT after PLTDT).
struct PlotFollow {
  enum Kind {
    kReachesEnd,  // every plot time up to TWFIN is met
    kMissed,      // TIME passes the plot time MISSED without equalling it
    kStalled,     // TIME + DELT rounds back to TIME before TWFIN: the run never ends
    kUnknown,     // more cycles than the check follows; no fault found in them
  };
  Kind kind = kUnknown;
  long plots = 0;  // plots made after the first one
  Real at = 0;     // kMissed: the plot time passed; kStalled: the TIME that stays
};
PlotFollow follow_plots(Real DELT, Real PLTDT, Real TWFIN);

// A time step near DELT whose running sum meets every plot time, with the plot
// interval it goes with (PLTDT itself when that can stay); none when neither
// PLTDT/2^k nor a power of two with a whole multiple of it as PLTDT works.
struct PlottingStep {
  Real DELT = 0;
  Real PLTDT = 0;
};
std::optional<PlottingStep> plotting_step(Real DELT, Real PLTDT, Real TWFIN);
// The same, with the step strictly below `below` (the lower of the stability
// limits): sought near DELT, or just under the limit when DELT is not below it.
std::optional<PlottingStep> plotting_step(Real DELT, Real PLTDT, Real TWFIN, Wide below);

// Whether the pressure iteration reaches its limit in the first cycle of a
// run that starts from the start field (from rest when `start_field` is
// false): that cycle is computed on a copy of the state.
bool first_cycle_stalls(const InputParameters& in, bool start_field);

// The line that says the geometry leaves the flow no way through: the fluid
// that an inflow side (type 6 or 7 with a speed into the region) lets in
// cannot reach any side where it can flow out, so no pressure method gets a
// run through its first cycle. nullptr when the flow has a way through. One
// screen row of at most 78 characters, naming the side.
const char* blocked_flow_text(const SimulationState& s);

// The smallest EPSI worth asking for: below it the single-precision fields
// cannot bring the divergence of every cell under EPSI, and the run stops at
// the iteration limit. `speed` is the expected size of the face velocities,
// `multigrid` whether the multigrid method takes the cycles (otherwise the
// point or line iteration that OMG chooses).
Wide epsi_floor(const InputParameters& in, Wide speed, bool multigrid);
// The rows of the warning when EPSI lies below that floor, naming the
// smallest EPSI worth asking for (the floor rounded up to two digits); empty
// when EPSI is not below it, or when no speed is expected.
std::vector<std::string> epsi_warning(const InputParameters& in, Wide speed, bool multigrid);
// The largest |U| and |V| of the faces that the divergence of the interior
// cells takes (the frame values beyond the sides are no flow speeds): the
// speed by which fields read from a restart file are judged.
Wide largest_face_speed(const SimulationState& s);

// Checks a setup that the blocking check has passed.
SetupCheck check_setup(const InputParameters& in, const SetupCheckOptions& options);

// Shows the check's page on the 40-column text screen and waits for a key;
// returns true for C (run anyway), or for M where the check offers multigrid
// (after choosing it), false for any other key (back to page 1).
bool setup_check_page(Machine& machine, const SetupCheck& check);

}  // namespace flowsim
