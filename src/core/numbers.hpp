// The number types of the simulator.
//
// Every real variable and array element is stored in single precision; the
// right-hand side of each assignment is evaluated in double precision and
// rounded to single precision when it is stored. The boundary types and the
// counters ITER and NOCONV are 16-bit signed integers; the cycle counter CYCLE
// is a 32-bit one, so that a long run counts on past 32767.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace flowsim {

using Real = float;          // stored single-precision value
using Wide = double;         // precision in which one assignment is evaluated
using Int16 = std::int16_t;  // boundary types and counters
using Int32 = std::int32_t;  // the cycle counter

static_assert(std::numeric_limits<Real>::is_iec559 && sizeof(Real) == 4,
              "fields are IEEE single precision");
static_assert(std::numeric_limits<Wide>::is_iec559 && sizeof(Wide) == 8,
              "assignments are evaluated in IEEE double precision");

// A real that becomes an integer (a subscript, a bound, a screen position, an
// integer variable) is rounded to the nearest integer, halves to the even
// neighbour: 2.5 gives 2, 3.5 gives 4. Values beyond the range of long give
// the nearest end of it; NaN gives 0, so no caller meets undefined behaviour.
inline long round_half_even(Wide x) {
  if (std::isnan(x))
    return 0;
  constexpr Wide kMax = static_cast<Wide>(std::numeric_limits<long>::max() / 2);
  if (x >= kMax)
    return static_cast<long>(kMax);
  if (x <= -kMax)
    return -static_cast<long>(kMax);
  return static_cast<long>(std::nearbyint(x));
}

// INT: rounds down to a whole number, with the same defined ends as above.
inline long int_floor(Wide x) {
  if (std::isnan(x))
    return 0;
  constexpr Wide kMax = static_cast<Wide>(std::numeric_limits<long>::max() / 2);
  if (x >= kMax)
    return static_cast<long>(kMax);
  if (x <= -kMax)
    return -static_cast<long>(kMax);
  return static_cast<long>(std::floor(x));
}

// A 16-bit counter that wraps like the machine's: after 32767 comes -32768.
inline Int16 wrap_increment(Int16 value) {
  return static_cast<Int16>(static_cast<std::uint16_t>(value) + 1u);
}
// The 32-bit cycle counter, with the same defined wrap (after 2147483647
// comes -2147483648, which no run reaches in practice).
inline Int32 wrap_increment(Int32 value) {
  return static_cast<Int32>(static_cast<std::uint32_t>(value) + 1u);
}

// TIME as the run loop advances it: TIME + DELT, rounded to single precision.
inline Real advanced_time(Real TIME, Real DELT) {
  return static_cast<Real>(Wide{TIME} + Wide{DELT});
}

// The TIME at which a run that goes on from `from` by steps of DELT stops
// growing, because TIME + DELT rounds back to TIME; infinity when it never
// does. Below the first power of two to which DELT adds nothing every sum
// still moves on (a step that is half the spacing of the numbers there is a
// tie that rounds to the even neighbour, at the latest at that power of two),
// so it is that power of two, or `from` itself (or its next even neighbour)
// when `from` already lies beyond it.
inline Real time_stops_growing(Real from, Real DELT) {
  const Real next = advanced_time(from, DELT);
  if (!(next > from))
    return from;
  if (!(advanced_time(next, DELT) > next))
    return next;
  // A TIME below 0 first climbs to 0, where the numbers lie closest.
  const int first = next > 0 ? std::ilogb(next) + 1 : std::ilogb(DELT);
  for (int e = first; e < std::numeric_limits<Real>::max_exponent; ++e) {
    const Real p = std::ldexp(Real{1}, e);
    if (!(advanced_time(p, DELT) > p))
      return p;
  }
  return std::numeric_limits<Real>::infinity();
}

// The sign function of the donor-cell terms: -1, 0 or 1.
inline Wide sgn(Wide x) {
  return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
}

}  // namespace flowsim
