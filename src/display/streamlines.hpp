// Streamlines of the velocity field, traced through the face velocities.
//
// A streamline follows the direction of the velocity, whatever its speed, so
// that a weak eddy is drawn as clearly as the main vortex. Each step is the
// midpoint rule (second order) on the unit direction of the bilinearly
// interpolated face velocities, of a fixed length along the line. A line ends
// at the edge of the region, in a solid cell, where the flow stands still,
// where it comes closer than half the separation to another line or to an
// earlier part of itself (a closed line in an eddy), or after a length of
// twenty times the region's perimeter.
//
// The evenly spaced set places lines about `separation` apart: new seeds are
// taken one separation to either side of the lines already traced, then from
// a regular grid for the parts no line reached, and a seed nearer than the
// separation to any line is dropped.
#pragma once

#include <vector>

#include "core/numbers.hpp"
#include "solver/state.hpp"

namespace flowsim {

// A point of the region, measured from the lower-left corner of the interior.
struct RegionPoint {
  Real x = 0;
  Real y = 0;
};

// The points of one line in the direction of the flow.
using Streamline = std::vector<RegionPoint>;

struct StreamlineOptions {
  Real separation = 0;  // the distance kept between lines, in region units
  Real step = 0;        // the length of one step, in region units
};

// The one line through `seed`, traced both ways, stopping only at the edge,
// in a solid cell, where the flow stands still, where it closes on itself, or
// after its greatest length.
Streamline trace_streamline(const SimulationState& s, RegionPoint seed, Real step);

// An evenly spaced set of streamlines over the whole region.
std::vector<Streamline> evenly_spaced_streamlines(const SimulationState& s,
                                                  const StreamlineOptions& options);

}  // namespace flowsim
