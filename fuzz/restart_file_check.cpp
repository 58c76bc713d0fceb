// The restart reader under arbitrary bytes, on a small grid.
#include <cstring>

#include "core/errors.hpp"
#include "driver/restart_file.hpp"
#include "fuzz/fuzz_checks.hpp"
#include "platform/files.hpp"

namespace flowsim::fuzz {
namespace {

// Bit for bit, so that a NaN the file left behind is seen as a change.
bool same_bits(const Field2D& a, const Field2D& b) {
  return a.idim() == b.idim() && a.jdim() == b.jdim() &&
         std::memcmp(a.data(), b.data(),
                     sizeof(Real) * static_cast<std::size_t>(a.idim() + 1) *
                         static_cast<std::size_t>(a.jdim() + 1)) == 0;
}

// A 3 x 2 grid whose cells all hold different values.
SimulationState small_grid() {
  SimulationState s;
  s.IBAR = 3;
  s.JBAR = 2;
  s.DELX = s.DELY = 1;
  s.DELT = 0.25f;
  derived_constant_pass(s);
  for (int J = 0; J <= s.U.jdim(); ++J) {
    for (int I = 0; I <= s.U.idim(); ++I) {
      s.U(I, J) = static_cast<Real>(I + 10 * J);
      s.V(I, J) = static_cast<Real>(-I - 10 * J);
      s.P(I, J) = static_cast<Real>(0.5 * I + J);
    }
  }
  return s;
}

}  // namespace

std::string check_restart_file(std::string_view bytes) {
  const SimulationState before = small_grid();
  SimulationState s = before;
  RestartReadResult result;
  try {
    ItemReader in = ItemReader::from_bytes(std::string(bytes));
    result = read_restart_items(in, s);
  } catch (const SystemError&) {
    if (!same_bits(s.U, before.U) || !same_bits(s.V, before.V) || !same_bits(s.P, before.P))
      return "a read that failed changed the fields";
    return {};
  }
  if (result.skipped < 0 || result.skipped > result.records)
    return "more records skipped than read";
  if (s.U.idim() != before.U.idim() || s.U.jdim() != before.U.jdim())
    return "the read changed the grid";
  return {};
}

}  // namespace flowsim::fuzz
