#pragma once
// Stretching a true-colour picture to another size with one of three filters.
#include "system/images/image.h"

namespace lf::system::images {

enum class Filter {
  kNearest,  // the source pixel under each destination pixel's centre
  kBox,      // the average of the source pixels each destination pixel covers
  kCosine,   // a cosine-weighted kernel one source pixel wide (wider when shrinking)
};

// The whole source stretched onto a new 32-bit picture of width x height, fully opaque. Sizes
// below 1 give an empty picture.
Image Resample(const Image& source, int width, int height, Filter filter);

}  // namespace lf::system::images
