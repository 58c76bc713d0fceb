// The robust range of a field and the positions of values on the colour bar.
#include "display/color_scale.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace flowsim {

Wide percentile(std::vector<Real>& values, Wide q) {
  const Wide at = q * static_cast<Wide>(values.size() - 1);
  const std::size_t k = static_cast<std::size_t>(std::floor(at));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  const Wide below = values[k];
  if (k + 1 >= values.size())
    return below;
  const Wide above =
      *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(k) + 1, values.end());
  const Wide a = at - static_cast<Wide>(k);
  return (1 - a) * below + a * above;
}

namespace {

// The position along the bar before it is scaled to 0..1: the value itself
// on a linear bar, sign * log10(1 + |v| / linear_limit) on a logarithmic one.
Wide stretch(const ColorScale& scale, Wide v) {
  if (!scale.logarithmic)
    return v;
  const Wide g = std::log10(1 + std::fabs(v) / Wide{scale.linear_limit});
  return v < 0 ? -g : g;
}

}  // namespace

ColorScale robust_scale(const CellField& field, Quantity q) {
  // The percentiles of a large grid are taken from an even sample of at most
  // 65,536 of its cells: the range is an estimate anyway, and the picture
  // must stay quick at any grid size.
  constexpr std::size_t kSample = 65536;
  const std::size_t stride =
      std::max<std::size_t>(1, (field.values.size() + kSample - 1) / kSample);
  std::vector<Real> values;
  values.reserve(field.values.size() / stride + 1);
  for (std::size_t k = 0; k < field.values.size(); k += stride)
    if (std::isfinite(field.values[k]))
      values.push_back(field.values[k]);
  ColorScale scale;
  if (values.empty())
    return scale;
  Wide low = percentile(values, 0.01), high = percentile(values, 0.99);
  if (q == Quantity::kSpeed)
    low = 0;
  const bool is_signed = low < 0 && high > 0;
  const Wide reach = std::max(std::fabs(low), std::fabs(high));
  if (!(reach > 0) || !(reach < HUGE_VAL))
    return scale;  // a field at rest: the bar runs from 0 to 1
  if (is_signed) {
    scale.map = ColorMap::kDiverging;
    low = -reach;
    high = reach;
  } else if (high - low <= reach * 1e-6) {
    // A uniform field: half its value to either side.
    low -= 0.5 * reach;
    high += 0.5 * reach;
  }
  // The bulk of the field: the median of the magnitudes.
  std::vector<Real> magnitudes(values.size());
  std::transform(values.begin(), values.end(), magnitudes.begin(),
                 [](Real v) { return std::fabs(v); });
  const Wide median = percentile(magnitudes, 0.5);
  const bool one_sign_from_zero = !is_signed && low >= 0;
  if ((is_signed || one_sign_from_zero) && median < reach / 30) {
    scale.logarithmic = true;
    // Three powers of ten at most below the top stay apart; below the tenth
    // of the bulk the bar turns linear.
    scale.linear_limit = static_cast<Real>(std::max(reach * 1e-3, median * 0.1));
  }
  scale.low = static_cast<Real>(low);
  scale.high = static_cast<Real>(high);
  return scale;
}

double scale_position(const ColorScale& scale, double value) {
  return StretchedScale(scale).position(value);
}

StretchedScale::StretchedScale(const ColorScale& scale)
    : scale_(scale), low_(stretch(scale, scale.low)), high_(stretch(scale, scale.high)) {}

double StretchedScale::position(double value) const {
  if (std::isnan(value))
    return 0.5;
  if (!(high_ > low_))
    return 0.5;
  const Wide t = (stretch(scale_, value) - low_) / (high_ - low_);
  return t < 0 ? 0 : t > 1 ? 1 : t;
}

std::vector<double> scale_ticks(const ColorScale& scale, int steps) {
  std::vector<double> ticks;
  const Wide low = scale.low, high = scale.high;
  if (!(high > low))
    return ticks;
  if (scale.logarithmic) {
    // Zero (when the bar holds it) and every power of ten above the linear part.
    std::vector<double> magnitudes;
    for (int k = static_cast<int>(std::ceil(std::log10(Wide{scale.linear_limit}))); k <= 38; ++k) {
      const Wide m = std::pow(10.0, k);
      if (m > std::max(std::fabs(low), std::fabs(high)) * (1 + 1e-9))
        break;
      magnitudes.push_back(m);
    }
    for (auto it = magnitudes.rbegin(); it != magnitudes.rend(); ++it)
      if (-*it >= low)
        ticks.push_back(-*it);
    if (low <= 0 && high >= 0)
      ticks.push_back(0);
    for (double m : magnitudes)
      if (m <= high && m >= low)
        ticks.push_back(m);
    return ticks;
  }
  // About `steps` steps over the range (a step within rounding of the rough one counts as it).
  const Wide rough = (high - low) / steps * (1 - 1e-9);
  const Wide power = std::pow(10.0, std::floor(std::log10(rough)));
  Wide step = power;
  for (Wide f : {1.0, 2.0, 5.0, 10.0}) {
    step = f * power;
    if (step >= rough)
      break;
  }
  const Wide first = std::ceil(low / step - 1e-9);
  for (Wide k = first; k * step <= high * (1 + 1e-9) + 1e-300; k += 1) {
    const Wide v = k * step;
    ticks.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    if (ticks.size() > 20)
      break;
  }
  return ticks;
}

std::string tick_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

}  // namespace flowsim
