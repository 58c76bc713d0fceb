// The problem setup visit: load screen, page editor, save dialogue, and the
// value lines applied to the input parameters.
#pragma once

#include <optional>
#include <string>

#include "platform/machine.hpp"
#include "setup/setup_check.hpp"
#include "setup/setup_tables.hpp"
#include "solver/state.hpp"

namespace flowsim {

// `check` says what the setup check before the save dialogue needs to know
// about the run that follows; `first_name` is taken as the first name typed
// at FILE NAME (a setup named on the command line).
void problem_setup_visit(Machine& machine, SetupTables& tables, InputParameters& inputs,
                         const SetupCheckOptions& check = {},
                         const std::optional<std::string>& first_name = std::nullopt);

}  // namespace flowsim
