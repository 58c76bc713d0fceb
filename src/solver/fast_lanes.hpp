// Four lanes of single-precision values and the same four lanes widened to
// double precision, for the fast solver steps.
//
// Each operation here is the IEEE operation of one lane, exactly as a scalar
// statement would do it: a sum of two doubles rounded to double, a double
// rounded to single precision when it is narrowed, and so on. No operation
// fuses a multiply with an add, and none reassociates. A kernel written with
// these lanes therefore gives, lane by lane, the bits that the same statements
// give one cell at a time.
//
// On x86-64 the lanes are SSE2 registers, part of every x86-64 processor;
// elsewhere they are plain arrays that the compiler may vectorise.
#pragma once

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace flowsim::fast {

inline constexpr int kLanes = 4;

#if defined(__SSE2__)

struct Floats {
  __m128 v;
};
struct Doubles {
  __m128d lo, hi;  // lanes 0, 1 and lanes 2, 3
};
struct Mask {
  __m128 v;  // all bits set in a lane that is true
};

inline Floats load(const float* p) {
  return {_mm_loadu_ps(p)};
}
inline void store(float* p, Floats x) {
  _mm_storeu_ps(p, x.v);
}
inline Floats splat(float x) {
  return {_mm_set1_ps(x)};
}
inline Doubles splat_wide(double x) {
  return {_mm_set1_pd(x), _mm_set1_pd(x)};
}
// Each lane converted exactly to double precision.
inline Doubles widen(Floats x) {
  return {_mm_cvtps_pd(x.v), _mm_cvtps_pd(_mm_movehl_ps(x.v, x.v))};
}
// Each lane rounded to single precision (to nearest, ties to even).
inline Floats narrow(Doubles x) {
  return {_mm_movelh_ps(_mm_cvtpd_ps(x.lo), _mm_cvtpd_ps(x.hi))};
}
// Whole numbers first, first - 1, first - 2, first - 3, as doubles.
inline Doubles counting_down(int first) {
  const __m128i n = _mm_sub_epi32(_mm_set1_epi32(first), _mm_set_epi32(3, 2, 1, 0));
  return {_mm_cvtepi32_pd(n), _mm_cvtepi32_pd(_mm_shuffle_epi32(n, 0x0E))};
}

// Whole numbers first, first + 1, first + 2, first + 3, as doubles.
inline Doubles counting_up(int first) {
  const __m128i n = _mm_add_epi32(_mm_set1_epi32(first), _mm_set_epi32(3, 2, 1, 0));
  return {_mm_cvtepi32_pd(n), _mm_cvtepi32_pd(_mm_shuffle_epi32(n, 0x0E))};
}
// SGN: -1, 0 or 1 (0 for NaN, as the scalar function).
inline Doubles sign_of(Doubles x) {
  const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), minus = _mm_set1_pd(-1.0);
  return {_mm_or_pd(_mm_and_pd(_mm_cmpgt_pd(x.lo, zero), one),
                    _mm_and_pd(_mm_cmplt_pd(x.lo, zero), minus)),
          _mm_or_pd(_mm_and_pd(_mm_cmpgt_pd(x.hi, zero), one),
                    _mm_and_pd(_mm_cmplt_pd(x.hi, zero), minus))};
}

inline Floats operator+(Floats a, Floats b) {
  return {_mm_add_ps(a.v, b.v)};
}
inline Floats operator-(Floats a, Floats b) {
  return {_mm_sub_ps(a.v, b.v)};
}
inline Floats operator*(Floats a, Floats b) {
  return {_mm_mul_ps(a.v, b.v)};
}
inline Doubles operator+(Doubles a, Doubles b) {
  return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)};
}
inline Doubles operator-(Doubles a, Doubles b) {
  return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)};
}
inline Doubles operator*(Doubles a, Doubles b) {
  return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)};
}
inline Doubles operator/(Doubles a, Doubles b) {
  return {_mm_div_pd(a.lo, b.lo), _mm_div_pd(a.hi, b.hi)};
}

// ABS(x) > limit, lane by lane (false for NaN, as the scalar test).
inline Mask abs_greater(Floats x, Floats limit) {
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0F), x.v);
  return {_mm_cmpgt_ps(magnitude, limit.v)};
}
inline Mask operator&(Mask a, Mask b) {
  return {_mm_and_ps(a.v, b.v)};
}
inline Mask operator|(Mask a, Mask b) {
  return {_mm_or_ps(a.v, b.v)};
}
inline Mask no_lanes() {
  return {_mm_setzero_ps()};
}
inline bool any(Mask m) {
  return _mm_movemask_ps(m.v) != 0;
}
// The lanes k with first <= k <= last, of the lanes 0..3.
inline Mask lanes_between(int first, int last) {
  const __m128i k = _mm_set_epi32(3, 2, 1, 0);
  const __m128i lo = _mm_cmpgt_epi32(_mm_set1_epi32(first), k);
  const __m128i hi = _mm_cmpgt_epi32(k, _mm_set1_epi32(last));
  return {_mm_castsi128_ps(_mm_xor_si128(_mm_or_si128(lo, hi), _mm_set1_epi32(-1)))};
}
// `fresh` where the mask is set, `kept` elsewhere: the bits of either, unchanged.
inline Floats select(Mask m, Floats fresh, Floats kept) {
  return {_mm_or_ps(_mm_and_ps(m.v, fresh.v), _mm_andnot_ps(m.v, kept.v))};
}

#else

struct Floats {
  float v[kLanes];
};
struct Doubles {
  double v[kLanes];
};
struct Mask {
  bool v[kLanes];
};

inline Floats load(const float* p) {
  Floats x;
  std::memcpy(x.v, p, sizeof x.v);
  return x;
}
inline void store(float* p, Floats x) {
  std::memcpy(p, x.v, sizeof x.v);
}
inline Floats splat(float x) {
  return {{x, x, x, x}};
}
inline Doubles splat_wide(double x) {
  return {{x, x, x, x}};
}
inline Doubles widen(Floats x) {
  Doubles r;
  for (int k = 0; k < kLanes; ++k)
    r.v[k] = x.v[k];
  return r;
}
inline Floats narrow(Doubles x) {
  Floats r;
  for (int k = 0; k < kLanes; ++k)
    r.v[k] = static_cast<float>(x.v[k]);
  return r;
}
inline Doubles counting_down(int first) {
  Doubles r;
  for (int k = 0; k < kLanes; ++k)
    r.v[k] = first - k;
  return r;
}

inline Doubles counting_up(int first) {
  Doubles r;
  for (int k = 0; k < kLanes; ++k)
    r.v[k] = first + k;
  return r;
}
inline Doubles sign_of(Doubles x) {
  for (int k = 0; k < kLanes; ++k)
    x.v[k] = x.v[k] > 0 ? 1.0 : (x.v[k] < 0 ? -1.0 : 0.0);
  return x;
}

#define FLOWSIM_LANEWISE(Type, op)          \
  inline Type operator op(Type a, Type b) { \
    for (int k = 0; k < kLanes; ++k)        \
      a.v[k] = a.v[k] op b.v[k];            \
    return a;                               \
  }
FLOWSIM_LANEWISE(Floats, +)
FLOWSIM_LANEWISE(Floats, -)
FLOWSIM_LANEWISE(Floats, *)
FLOWSIM_LANEWISE(Doubles, +)
FLOWSIM_LANEWISE(Doubles, -)
FLOWSIM_LANEWISE(Doubles, *)
FLOWSIM_LANEWISE(Doubles, /)
#undef FLOWSIM_LANEWISE

inline Mask abs_greater(Floats x, Floats limit) {
  Mask m;
  for (int k = 0; k < kLanes; ++k)
    m.v[k] = (x.v[k] < 0 ? -x.v[k] : x.v[k]) > limit.v[k];
  return m;
}
inline Mask operator&(Mask a, Mask b) {
  for (int k = 0; k < kLanes; ++k)
    a.v[k] = a.v[k] && b.v[k];
  return a;
}
inline Mask operator|(Mask a, Mask b) {
  for (int k = 0; k < kLanes; ++k)
    a.v[k] = a.v[k] || b.v[k];
  return a;
}
inline Mask no_lanes() {
  return {{false, false, false, false}};
}
inline bool any(Mask m) {
  return m.v[0] || m.v[1] || m.v[2] || m.v[3];
}
inline Mask lanes_between(int first, int last) {
  Mask m;
  for (int k = 0; k < kLanes; ++k)
    m.v[k] = first <= k && k <= last;
  return m;
}
inline Floats select(Mask m, Floats fresh, Floats kept) {
  for (int k = 0; k < kLanes; ++k)
    if (m.v[k])
      kept.v[k] = fresh.v[k];
  return kept;
}

#endif

}  // namespace flowsim::fast
