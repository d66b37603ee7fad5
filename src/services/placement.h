#pragma once
// Where an embedded view goes: by pixels, or by alignment words and percentages of the movie
// area. One function for every family that places views over the movie.
#include <string_view>

#include "services/embedded_views.h"

namespace lf::services {

// x rounded to the nearest whole number, halves to the even neighbour.
int RoundHalfEven(double x);

// The extent of `percent` of `total` pixels: R(percent / 100 * total).
int PercentOf(int percent, int total);

// The offset of an extent along one axis for an alignment word: `first` ("l" or "t") gives 0,
// "c" centres it, `last` ("r" or "b") puts it at the far edge. Any other word (also in capitals)
// keeps `current`.
int AlignedOffset(std::string_view word, std::string_view first, std::string_view last, int extent, int total,
                  int current);

// Percent placement in `area`: horizontal word "l", "c" or "r", vertical word "t", "c" or "b",
// width and height percentages; `current` gives Left and Top for words that keep them.
Rect PercentPlacement(const Rect& current, const Size& area, std::string_view horizontal, std::string_view vertical,
                      int widthPercent, int heightPercent);

}  // namespace lf::services
