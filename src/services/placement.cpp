/*
 * Turns alignment words and percentages into a rectangle inside an area. PercentPlacement sizes
 * the rectangle with PercentOf, which rounds halves to even through RoundHalfEven. It then places
 * each axis with AlignedOffset, which keeps the current offset for a word it does not know.
 */
#include "services/placement.h"

#include <algorithm>
#include <cfenv>
#include <climits>
#include <cmath>

namespace lf::services {

int RoundHalfEven(double x) {
  // nearbyint rounds in the current mode, which is to-nearest-even unless someone changed it.
  const int mode = std::fegetround();
  // The rounding mode is process-wide state, so it is switched only when it differs and is put
  // back afterwards, leaving the caller's mode as it was.
  if (mode != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(x);
  if (mode != FE_TONEAREST) std::fesetround(mode);
  // Out-of-range percentages of large areas stay within int rather than overflowing.
  return static_cast<int>(std::clamp(rounded, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

int PercentOf(int percent, int total) {
  // Example: 50 percent of 1023 is 511.5, which rounds to 512, and 50 percent of 1025 is 512.5,
  // which also rounds to 512.
  return RoundHalfEven(static_cast<double>(percent) / 100.0 * static_cast<double>(total));
}

int AlignedOffset(std::string_view word, std::string_view first, std::string_view last, int extent, int total,
                  int current) {
  if (word == first) return 0;
  // Centring halves the slack: with total 1024 and extent 511, the 513 spare pixels give 256.5,
  // which rounds to 256. An extent wider than the total gives a negative offset.
  if (word == "c") return RoundHalfEven(static_cast<double>(total - extent) / 2.0);
  if (word == last) return total - extent;
  return current;
}

Rect PercentPlacement(const Rect& current, const Size& area, std::string_view horizontal, std::string_view vertical,
                      int widthPercent, int heightPercent) {
  const int width = PercentOf(widthPercent, area.width);
  const int height = PercentOf(heightPercent, area.height);
  return Rect{AlignedOffset(horizontal, "l", "r", width, area.width, current.left),
              AlignedOffset(vertical, "t", "b", height, area.height, current.top), width, height};
}

}  // namespace lf::services
