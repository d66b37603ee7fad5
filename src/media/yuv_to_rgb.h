#pragma once
// Conversion of 4:2:0 YUV pictures (what decoders hand over) to 32-bit RGB, for drawing a video
// frame without the media library's general per-pixel path.
#include <cstdint>

namespace lf::media {

// A 4:2:0 picture: a full-size luma plane and chroma at half the width and height, either in two
// planes (I420, YV12: chromaStep 1) or interleaved in one (NV12, NV21: chromaStep 2, u and v
// pointing at the first byte of each). Strides are in bytes.
struct Yuv420Picture {
  int width = 0;
  int height = 0;
  const uint8_t* y = nullptr;
  int yStride = 0;
  const uint8_t* u = nullptr;
  const uint8_t* v = nullptr;
  int chromaStride = 0;
  int chromaStep = 1;
};

enum class YuvMatrix { Bt601, Bt709 };
enum class YuvRange { Limited, Full };  // luma 16-235 and chroma 16-240, or all of 0-255

// Writes every pixel as 0xffRRGGBB, row after row `outStride` bytes apart.
void YuvToRgb32(const Yuv420Picture& in, YuvMatrix matrix, YuvRange range, uint32_t* out, int outStride);

}  // namespace lf::media
