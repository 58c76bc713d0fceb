// The fields of one moment of a run as a VTK XML image-data file (.vti), which
// ParaView and the VTK library read.
//
// The image's points are the cell corners of the interior, from the origin
// (0, 0) in steps of DELX and DELY; its cells are the interior cells, and the
// cell data hold what each cell centre shows: the velocity as a 3-component
// vector (the two face values averaged, z component 0), the pressure, the
// speed and the vorticity, all Float32; in a region with bodies also the
// UInt8 array "solid", 1 for a solid cell and 0 for fluid (a region without
// them has no such array, so its files stay as they always were). A solid
// cell is at rest: its velocity, pressure, speed and vorticity are all 0.
// The field data hold TIME, CYCLE and AXISYMMETRIC
// (1 when CYL = 1: x is then the radius). The arrays follow the XML as one
// appended block of raw little- or big-endian bytes (as the machine stores
// them, named in the header), each array led by its length in bytes as a
// 64-bit number: the smallest file and no encoding work.
#pragma once

#include <filesystem>
#include <string_view>

#include "solver/state.hpp"

namespace flowsim {

// Writes the file `name` in `folder` through a temporary file renamed into
// place, its TIME being `time`. Throws SystemError (Disk full, Path/File
// access error, ...).
void write_vti(const SimulationState& s, Real time, const std::filesystem::path& folder,
               std::string_view name);
// The same at the state's own TIME.
inline void write_vti(const SimulationState& s, const std::filesystem::path& folder,
                      std::string_view name) {
  write_vti(s, s.TIME, folder, name);
}

}  // namespace flowsim
