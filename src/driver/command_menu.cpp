#include "driver/program.hpp"

namespace flowsim {

MenuChoice command_menu(Program&) {
  return MenuChoice::kEnd;
}

}  // namespace flowsim
