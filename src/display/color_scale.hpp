// The scale of the field view's colour bar: which values its ends stand for,
// which colour map it uses, and whether it is linear or logarithmic.
//
// The range follows the field: its ends are the 1st and the 99th percentile of
// the cell values, so that a few extreme cells (the corners under a sliding
// lid) do not wash out the rest, and nothing needs retuning after a change. A
// field with values of both signs gets the diverging map, centred on zero and
// symmetric; speed runs from zero; any other field of one sign gets viridis
// over its range.
//
// A field whose bulk lies far below its largest values (more than half of the
// cells under a thirtieth of the range: the weak eddies of a deep cavity) is
// shown on a logarithmic scale instead, a symmetric one for signed fields:
// linear within +-`linear_limit` of zero, one equal step of the bar for each
// power of ten beyond it. Without that the weak parts would all share the
// colour of zero.
#pragma once

#include <string>
#include <vector>

#include "core/numbers.hpp"
#include "display/color_maps.hpp"
#include "solver/derived_fields.hpp"

namespace flowsim {

struct ColorScale {
  ColorMap map = ColorMap::kViridis;
  Real low = 0;   // the value at the bottom of the bar
  Real high = 1;  // the value at the top of the bar
  bool logarithmic = false;
  Real linear_limit = 0;  // logarithmic: the scale is linear within +-linear_limit
};

// The value below which the fraction `q` of the values lies, between the two
// nearest ranks; the values must not be empty. Reorders them (a partial sort:
// a full one of a large grid would cost more than the rest of the picture).
Wide percentile(std::vector<Real>& values, Wide q);

// The scale that fits the field's values (non-finite values are left out).
ColorScale robust_scale(const CellField& field, Quantity q);

// Where a value sits on the bar, 0 at the bottom and 1 at the top; values
// beyond the ends are held at them, NaN gives the middle.
double scale_position(const ColorScale& scale, double value);

// The scale with the ends of its bar stretched once (through log10 on a
// logarithmic one), for placing every cell of a picture: position(value) is
// scale_position(scale, value), bit for bit.
class StretchedScale {
 public:
  explicit StretchedScale(const ColorScale& scale);
  double position(double value) const;

 private:
  ColorScale scale_;
  Wide low_, high_;  // the bar's ends, stretched
};

// The values the bar labels: round numbers in steps of 1, 2 or 5 times a
// power of ten on a linear bar, about `steps` steps over its range, the
// powers of ten (and zero) on a logarithmic one, from the bottom up, all
// within the range.
std::vector<double> scale_ticks(const ColorScale& scale, int steps = 6);

// A tick value as the bar writes it: at most three significant digits, the
// exponent form for very small and very large values ("2.5", "-0.01", "1e-05").
std::string tick_text(double value);

}  // namespace flowsim
