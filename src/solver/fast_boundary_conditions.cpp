// The boundary-condition pass on the plain layout of the fields: the side
// loops of fast_boundary_conditions.hpp, with the same results as the plain
// pass of boundary_conditions.cpp.
#include "solver/fast_boundary_conditions.hpp"

#include "solver/boundary_conditions.hpp"
#include "solver/fast_solver.hpp"

namespace flowsim::fast {
namespace {

struct PlainGrid {
  Field2D& u;
  Field2D& v;
  Field2D& p;
  Real& U(int i, int j) { return u(i, j); }
  Real& V(int i, int j) { return v(i, j); }
  Real& P(int i, int j) { return p(i, j); }
};

}  // namespace

void boundary_conditions(SimulationState& s) {
  // A type outside 0..255 ends the program at the point where the plain pass
  // meets it; the plain pass goes exactly that far.
  if (!side_types_valid(s)) {
    flowsim::boundary_conditions(s);
    return;
  }
  PlainGrid g{s.U, s.V, s.P};
  apply_boundary_conditions(s, g);
}

}  // namespace flowsim::fast
