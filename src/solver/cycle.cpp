#include "solver/cycle.hpp"

#include "solver/cycle_steps.hpp"
#include "solver/derived_fields.hpp"
#include "solver/dye_transport.hpp"
#include "solver/fast_solver.hpp"
#include "solver/heat_transport.hpp"
#include "solver/sub_cell_walls.hpp"
#include "solver/thread_team.hpp"

namespace flowsim {

CycleOutcome pressure_step(SimulationState& s, PressureMethod method,
                           MultigridPressure& multigrid) {
  CycleOutcome outcome;
  if (method == PressureMethod::kMultigrid)
    outcome.fell_back = multigrid.solve(s).fell_back;
  else
    steps::pressure_iteration(s);
  outcome.ITER = s.ITER;
  outcome.converged = s.NOCONV == 0;
  // Looked at only when the step did not converge: a converged step has
  // finite fields (every method's last test sees to that), and the look
  // costs a pass over the fields.
  outcome.finite = outcome.converged || fields_finite(s);
  return outcome;
}

CycleOutcome advance_cycle(SimulationState& s, PressureMethod method,
                           MultigridPressure& multigrid) {
  // The temperature first: it keeps the start of the cycle's T in TOLD,
  // whose buoyancy the tentative step takes.
  if (s.HEAT)
    heat_transport(s);
  // The dye, carried by the same start of the cycle's velocities.
  if (!s.C.empty())
    dye_transport(s);
  // The tentative step reads only the old time level, so its rows may be
  // computed on any threads in any order with the same bits.
  int threads = 1;
  if (ThreadTeam* team = multigrid.cycle_team(s, threads)) {
    const int first = 2, rows = loop_last(s.JLAST) - first + 1;
    const fast::Lanes lanes = fast::widest_lanes();
    team->rows(rows, threads, [&](int a, int b) {
      fast::tentative_velocity_rows(s, lanes, first + a, first + b - 1);
    });
  } else {
    steps::tentative_velocity_step(s);
  }
  steps::boundary_conditions(s);
  hold_sub_cell_walls(s);
  return pressure_step(s, method, multigrid);
}

}  // namespace flowsim
