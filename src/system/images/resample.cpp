/*
 * Stretches a picture in two separable passes. Contributions builds a table per axis listing, for
 * each destination column or row, the run of source pixels that feeds it and their fixed-point
 * weights. Resample applies the column table to every source row, writing into an intermediate
 * buffer of the destination's width. It then applies the row table down each column of that
 * buffer. Indexed pictures are converted to 32-bit true colour first, so palette indexes are never
 * averaged. Clamp8 turns each weighted sum back into a byte.
 */
#include "system/images/resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lf::system::images {

namespace {

// Weights are fixed point, with 16384 standing for 1.0; a full-white sum of 255 * 16384 stays far
// inside int32.
constexpr int kWeightBits = 14;

// The source pixels and fixed-point weights that make one destination pixel along one axis.
struct Contribution {
  int first = 0;
  std::vector<int32_t> weights;
};

double KernelWeight(Filter filter, double x) {
  x = std::abs(x);
  // A sample exactly on the box's edge gets half weight, so one lying between two destination
  // pixels is shared by both rather than counted by both or neither.
  if (filter == Filter::kBox) return x < 0.5 ? 1.0 : x == 0.5 ? 0.5 : 0.0;
  return x < 1.0 ? (std::cos(std::numbers::pi * x) + 1.0) / 2.0 : 0.0;
}

std::vector<Contribution> Contributions(int sourceSize, int destSize, Filter filter) {
  std::vector<Contribution> result(static_cast<size_t>(destSize));
  const double ratio = static_cast<double>(sourceSize) / destSize;
  // When shrinking, widen stretches the kernel over ratio source pixels so that every source pixel
  // contributes; when enlarging it stays 1. Example: 4 source pixels to 2 gives ratio 2 and a box
  // radius of 1. Destination pixel 0 is centred at 0.5, so source pixels 0 and 1 each get 8192.
  const double widen = std::max(1.0, ratio);
  const double radius = (filter == Filter::kBox ? 0.5 : 1.0) * widen;
  for (int i = 0; i < destSize; ++i) {
    Contribution& c = result[static_cast<size_t>(i)];
    const double centre = (i + 0.5) * ratio - 0.5;
    if (filter == Filter::kNearest) {
      // Example: 3 source pixels to 2 puts the centres at 0.75 and 2.25, picking source pixels 0
      // and 2.
      c.first = std::clamp(static_cast<int>(std::floor((i + 0.5) * ratio)), 0, sourceSize - 1);
      c.weights = {1 << kWeightBits};
      continue;
    }
    const int first = static_cast<int>(std::ceil(centre - radius));
    const int last = static_cast<int>(std::floor(centre + radius));
    std::vector<double> raw;
    double total = 0;
    for (int j = first; j <= last; ++j) {
      const double w = KernelWeight(filter, (j - centre) / widen);
      raw.push_back(w);
      total += w;
    }
    if (total <= 0) {  // a kernel that misses every sample: take the nearest one
      c.first = std::clamp(static_cast<int>(std::lround(centre)), 0, sourceSize - 1);
      c.weights = {1 << kWeightBits};
      continue;
    }
    // Samples beyond the edges repeat the edge pixel.
    c.first = std::clamp(first, 0, sourceSize - 1);
    const int end = std::clamp(last, 0, sourceSize - 1);
    c.weights.assign(static_cast<size_t>(end - c.first + 1), 0);
    for (int j = first; j <= last; ++j) {
      // Positions off either edge add their weight to the edge pixel's slot, so each table entry
      // stays one contiguous run starting at c.first.
      const int at = std::clamp(j, 0, sourceSize - 1) - c.first;
      // Each weight is rounded on its own, so a run may sum a few units away from 16384; the clamp
      // in Clamp8 absorbs any excess.
      c.weights[static_cast<size_t>(at)] +=
          static_cast<int32_t>(std::lround(raw[static_cast<size_t>(j - first)] / total * (1 << kWeightBits)));
    }
  }
  return result;
}

uint8_t Clamp8(int32_t value) {
  // Adding half a unit before the shift rounds to nearest: (255 * 16384 + 8192) >> 14 is 255.
  value = (value + (1 << (kWeightBits - 1))) >> kWeightBits;
  return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

Image Resample(const Image& input, int width, int height, Filter filter) {
  Image out;
  out.bitsPerPixel = 32;
  if (width < 1 || height < 1) return out;
  CheckPictureSize(width, height);
  out.width = width;
  out.height = height;
  out.bgra.resize(4 * out.PixelCount());
  // An empty source leaves every byte of the new picture at zero.
  if (input.width < 1 || input.height < 1) return out;
  const Image converted = input.Indexed() ? ToTrueColour(input, 32) : Image{};
  const Image& source = input.Indexed() ? converted : input;
  CheckPictureSize(width, source.height);  // the size of the pass between the two

  // Horizontal pass into rows of the destination's width, then the vertical pass.
  const auto columns = Contributions(source.width, width, filter);
  const auto rows = Contributions(source.height, height, filter);
  // The intermediate buffer is width x source height, 4 bytes a pixel; its alpha bytes are never
  // written or read.
  std::vector<uint8_t> middle(4 * static_cast<size_t>(width) * static_cast<size_t>(source.height));
  for (int y = 0; y < source.height; ++y) {
    const uint8_t* src = &source.bgra[4 * static_cast<size_t>(y) * static_cast<size_t>(source.width)];
    uint8_t* dst = &middle[4 * static_cast<size_t>(y) * static_cast<size_t>(width)];
    for (int x = 0; x < width; ++x) {
      const Contribution& c = columns[static_cast<size_t>(x)];
      int32_t b = 0, g = 0, r = 0;
      const uint8_t* p = src + 4 * c.first;
      for (int32_t w : c.weights) {
        b += p[0] * w, g += p[1] * w, r += p[2] * w;
        p += 4;
      }
      dst[4 * x] = Clamp8(b), dst[4 * x + 1] = Clamp8(g), dst[4 * x + 2] = Clamp8(r);
    }
  }
  const size_t stride = 4 * static_cast<size_t>(width);
  for (int y = 0; y < height; ++y) {
    const Contribution& c = rows[static_cast<size_t>(y)];
    uint8_t* dst = &out.bgra[stride * static_cast<size_t>(y)];
    for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
      int32_t b = 0, g = 0, r = 0;
      const uint8_t* p = &middle[stride * static_cast<size_t>(c.first) + 4 * x];
      for (int32_t w : c.weights) {
        b += p[0] * w, g += p[1] * w, r += p[2] * w;
        p += stride;
      }
      // Alpha is set to 0xFF here, since neither pass carries the source's alpha.
      dst[4 * x] = Clamp8(b), dst[4 * x + 1] = Clamp8(g), dst[4 * x + 2] = Clamp8(r), dst[4 * x + 3] = 0xFF;
    }
  }
  return out;
}

}  // namespace lf::system::images
