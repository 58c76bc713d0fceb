#include "driver/restart_file.hpp"

namespace flowsim {

bool read_restart_with_report(Program&) {
  return true;
}

}  // namespace flowsim
