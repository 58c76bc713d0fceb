// The side types: what the number a side carries (WL, WR, WT, WB) means to
// every step that reads it, as one table.
//
//   1 free-slip wall    no normal flow; tangential velocity copied from inside
//   2 no-slip wall      no normal flow; tangential velocity reflected about the
//                       side's wall velocity
//   3 open              zero normal gradient of both components
//   4 periodic          the side wraps onto the opposite one
//   5 pressure          as open, with the first interior column or row held
//                       at the side's pressure
//   6 uniform inflow    the normal velocity is the side's speed on every face
//   7 parabolic inflow  as 6 with a parabola over each open stretch
// The other numbers of 0..255 act as free-slip walls; any other number is
// refused by the boundary-condition pass ("Illegal function call").
//
// Two of the readers see the numbers slightly differently, and the table
// keeps both as they have always been: the line iteration takes a side's
// boundary faces as fixed for the numbers below 3 and the inflow types only,
// so that a side numbered 8..255 (a free-slip wall to the boundary pass) is
// treated there as a side that lets its faces move.
#pragma once

#include <cstdint>

#include "core/numbers.hpp"

namespace flowsim {

// The rule of the boundary-condition pass, by the type it acts as.
enum class SideRule : std::uint8_t {
  kFreeSlip = 1,
  kNoSlip = 2,
  kOpen = 3,
  kPeriodic = 4,
  kPressure = 5,
  kUniformInflow = 6,
  kParabolicInflow = 7,
};

struct SideType {
  SideRule rule;       // what the boundary-condition pass does at the side
  bool zero_gradient;  // open or pressure: velocities copied from inside, and
                       // held as the pressure iteration left them while it runs
  bool inflow;         // the normal velocity is prescribed (6, 7)
  bool closed;         // its normal faces carry no pressure change: walls and
                       // inflow, every rule but open, periodic and pressure
  bool line_fixed;     // the line iteration leaves its boundary faces and
                       // mirrors the change at the side (0, 1, 2, 6, 7)
  bool line_far_held;  // the line iteration holds the change beyond the side
                       // at zero when the side ends its lines (3, 5)
};

// Whether the boundary-condition pass takes the number at all.
inline constexpr bool side_type_valid(Int16 type) {
  return type >= 0 && type <= 255;
}

// The meaning of a side type. A number outside 0..255 reads as a free-slip
// wall here too, which is what the readers that look at a setup before any
// pass refuses it (the setup check) take it for.
inline constexpr SideType side_type(Int16 type) {
  const bool numbered = type >= 1 && type <= 7;
  const SideRule rule = numbered ? static_cast<SideRule>(type) : SideRule::kFreeSlip;
  const bool zero_gradient = rule == SideRule::kOpen || rule == SideRule::kPressure;
  const bool inflow = rule == SideRule::kUniformInflow || rule == SideRule::kParabolicInflow;
  return SideType{rule,
                  zero_gradient,
                  inflow,
                  !zero_gradient && rule != SideRule::kPeriodic,
                  type < 3 || inflow,
                  type == 3 || type == 5};
}

static_assert(side_type(0).rule == SideRule::kFreeSlip && side_type(0).line_fixed);
static_assert(side_type(8).rule == SideRule::kFreeSlip && side_type(8).closed &&
              !side_type(8).line_fixed);
static_assert(side_type(7).inflow && side_type(7).closed && side_type(7).line_fixed);
static_assert(side_type(-1).rule == SideRule::kFreeSlip && !side_type(262).inflow);
static_assert(side_type(5).zero_gradient && side_type(5).line_far_held && !side_type(5).closed);

}  // namespace flowsim
