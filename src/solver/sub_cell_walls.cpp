// The faces beside walls that pass between the faces (see the header).
#include "solver/sub_cell_walls.hpp"

#include <vector>

namespace flowsim {

void hold_sub_cell_walls(SimulationState& s) {
  if (!s.has_partial_cells() || s.WALLS.empty())
    return;
  // All values from the fields as they stand, then stored.
  std::vector<Real> held(s.WALLS.size());
  for (std::size_t k = 0; k < s.WALLS.size(); ++k) {
    const SubCellWall& w = s.WALLS[k];
    const Field2D& face = w.V ? s.V : s.U;
    const Wide d = w.distance;
    const Wide behind = face(w.I - w.DI, w.J - w.DJ);
    if (d == 0)
      held[k] = 0;
    else if (w.curved)
      held[k] = static_cast<Real>(2 * d / (d + 1) * behind -
                                  d / (d + 2) * Wide{face(w.I - 2 * w.DI, w.J - 2 * w.DJ)});
    else
      held[k] = static_cast<Real>(behind * d / (d + 1));
  }
  // What the setting takes off each face, as the tentative step's rate of
  // change, less the pressure gradient, which the bodies' forces count where
  // the row or column of faces meets a solid cell.
  const Wide DELT = s.DELT;
  for (std::size_t k = 0; k < s.WALLS.size(); ++k) {
    const SubCellWall& w = s.WALLS[k];
    Real& face = (w.V ? s.V : s.U)(w.I, w.J);
    const Wide gradient = w.V ? (Wide{s.P(w.I, w.J + 1)} - s.P(w.I, w.J)) * s.DYINV
                              : (Wide{s.P(w.I + 1, w.J)} - s.P(w.I, w.J)) * s.DXINV;
    s.WALL_PUSH[k] = static_cast<Real>((Wide{face} - held[k]) / DELT + gradient);
    face = held[k];
  }
}

}  // namespace flowsim
