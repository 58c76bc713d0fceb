// The strip chart under the field view: the run's series (the bodies' force
// coefficients, the probes' values) against time, one panel per group of
// series with its own value axis, over one time axis that ends at the latest
// sample.
//
// The time axis spans the whole run while that lasts at most
// kChartRecentSpan, then the last kChartRecentSpan of it: tens of periods of
// vortex shedding, each still some tens of pixels wide, where the whole of a
// long run would blur them into a band. Each value axis fits the bulk of its
// panel's lines (the 1st to the 99th percentile of their columns, as the
// colour bar fits the field), so that a start-up's peak of drag runs off the
// top instead of flattening the rest.
//
// A series of thousands of samples is drawn per column: the lowest and the
// highest value its line (straight between samples) takes over the column's
// time, so that a single sample's spike still shows and the cost follows the
// columns, not the samples.
#pragma once

#include <vector>

#include "core/time_series.hpp"
#include "platform/field_picture.hpp"
#include "platform/font.hpp"
#include "platform/image.hpp"

namespace flowsim {

inline constexpr double kChartRecentSpan = 10;  // units of TIME

// Over `columns` equal columns of the time t0..t1, the lowest and highest
// value of the series' line in each; NaN in both where it has none. Values
// that are not finite break the line.
void column_ranges(const TimeSeries& series, double t0, double t1, int columns,
                   std::vector<double>& low, std::vector<double>& high);

// The chart of the history's series, sampled for the grid; no panels when
// the history has no series or the grid no columns.
FieldChart strip_chart(const RunHistory& history, const ChartGrid& grid);

// Draws the chart of the history into the box of the image (left, top,
// width, height): the lines of numbers at the top, the panels with their
// legends under them, their value axes' numbers at the right and the time
// axis under the last; `k` is the scale of the font.
void draw_strip_chart(const RunHistory& history, const Font& font, Image& image, int left, int top,
                      int width, int height, int k);

}  // namespace flowsim
