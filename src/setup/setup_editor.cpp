#include "setup/setup_editor.hpp"

namespace flowsim {

// Until the editor exists the input parameters are those already set.
void problem_setup_visit(Machine& machine, SetupTables&, InputParameters&) {
  machine.screen.set_text_mode(40);
}

}  // namespace flowsim
