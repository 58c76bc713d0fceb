// The ParaView collection file of a series: every field file of the run with
// its TIME, so that ParaView opens the whole series as one time-dependent
// data set.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.hpp"

namespace flowsim {

struct SeriesEntry {
  Real TIME = 0;     // the simulated time of the file
  std::string file;  // its name in the same folder
};

// Writes the file `name` in `folder` through a temporary file renamed into
// place, listing the entries in their order. Throws SystemError.
void write_pvd(const std::vector<SeriesEntry>& entries, const std::filesystem::path& folder,
               std::string_view name);

}  // namespace flowsim
