// The problem setup visit: load screen, page editor, save dialogue, and the
// value lines applied to the input parameters.
#pragma once

#include "platform/machine.hpp"
#include "setup/setup_tables.hpp"
#include "solver/state.hpp"

namespace flowsim {

void problem_setup_visit(Machine& machine, SetupTables& tables, InputParameters& inputs);

}  // namespace flowsim
