// The conversion of decoded 4:2:0 frames to RGB for the player's picture: colours against the
// standards' reference values, clamping, and which chroma sample each pixel takes in the planar
// and interleaved layouts, with odd sizes and padded rows.
#include "media/yuv_to_rgb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using lf::media::Yuv420Picture;
using lf::media::YuvMatrix;
using lf::media::YuvRange;
using lf::media::YuvToRgb32;

uint32_t ConvertOne(uint8_t y, uint8_t u, uint8_t v, YuvMatrix matrix, YuvRange range) {
  const Yuv420Picture in{1, 1, &y, 1, &u, &v, 1, 1};
  uint32_t out = 0;
  YuvToRgb32(in, matrix, range, &out, 4);
  return out;
}

TEST(YuvToRgb, ReferenceColours) {
  const struct {
    const char* what;
    YuvMatrix matrix;
    YuvRange range;
    uint8_t y, u, v;
    int r, g, b;
  } cases[] = {
      {"601 limited black", YuvMatrix::Bt601, YuvRange::Limited, 16, 128, 128, 0, 0, 0},
      {"601 limited white", YuvMatrix::Bt601, YuvRange::Limited, 235, 128, 128, 255, 255, 255},
      {"601 limited red", YuvMatrix::Bt601, YuvRange::Limited, 81, 90, 240, 255, 0, 0},
      {"601 limited green", YuvMatrix::Bt601, YuvRange::Limited, 145, 54, 34, 0, 255, 0},
      {"601 limited blue", YuvMatrix::Bt601, YuvRange::Limited, 41, 240, 110, 0, 0, 255},
      {"709 limited red", YuvMatrix::Bt709, YuvRange::Limited, 63, 102, 240, 255, 0, 0},
      {"709 limited green", YuvMatrix::Bt709, YuvRange::Limited, 173, 42, 26, 0, 255, 0},
      {"709 limited blue", YuvMatrix::Bt709, YuvRange::Limited, 32, 240, 118, 0, 0, 255},
      {"601 full (JPEG) grey", YuvMatrix::Bt601, YuvRange::Full, 128, 128, 128, 128, 128, 128},
      {"601 full (JPEG) red", YuvMatrix::Bt601, YuvRange::Full, 76, 85, 255, 255, 0, 0},
      {"601 full (JPEG) blue", YuvMatrix::Bt601, YuvRange::Full, 29, 255, 107, 0, 0, 255},
      {"below black clamps, no wrap", YuvMatrix::Bt601, YuvRange::Limited, 0, 128, 128, 0, 0, 0},
      {"above white clamps, no wrap", YuvMatrix::Bt601, YuvRange::Limited, 255, 128, 128, 255, 255, 255},
      {"out-of-range chroma clamps", YuvMatrix::Bt709, YuvRange::Full, 255, 255, 255, 255, 172, 255},
  };
  for (const auto& c : cases) {
    const uint32_t pixel = ConvertOne(c.y, c.u, c.v, c.matrix, c.range);
    EXPECT_EQ(pixel >> 24, 0xffu) << c.what;
    EXPECT_NEAR(static_cast<int>(pixel >> 16 & 0xff), c.r, 2) << c.what;
    EXPECT_NEAR(static_cast<int>(pixel >> 8 & 0xff), c.g, 2) << c.what;
    EXPECT_NEAR(static_cast<int>(pixel & 0xff), c.b, 2) << c.what;
  }
}

// A 3x3 picture in padded rows: the top-left 2x2 block has neutral chroma, the right column red
// chroma and the bottom row blue chroma, so each pixel shows which sample it took.
TEST(YuvToRgb, EachPixelTakesItsBlocksChroma) {
  const uint8_t neutral[2] = {128, 128}, red[2] = {90, 240}, blue[2] = {240, 110};
  const uint8_t* blocks[2][2] = {{neutral, red}, {blue, blue}};  // [block row][block column], {u, v}
  const int kWidth = 3, kHeight = 3, kYStride = 5, kChromaStride = 7, kOutStride = 4 * 5;
  const std::vector<uint8_t> luma(kYStride * kHeight, 126);
  const struct {
    const char* layout;
    int step;              // 1: u and v planes; 2: one interleaved plane
    int uOffset, vOffset;  // where a block's u and v sit in its 1 or 2 bytes (of its plane)
  } layouts[] = {{"I420", 1, 0, 0}, {"NV12", 2, 0, 1}, {"NV21", 2, 1, 0}};
  for (const auto& l : layouts) {
    std::vector<uint8_t> uPlane(kChromaStride * 2), vPlane(kChromaStride * 2);
    std::vector<uint8_t>& vTarget = l.step == 1 ? vPlane : uPlane;
    for (int row = 0; row < 2; ++row) {
      for (int column = 0; column < 2; ++column) {
        const int at = row * kChromaStride + column * l.step;
        uPlane[at + l.uOffset] = blocks[row][column][0];
        vTarget[at + l.vOffset] = blocks[row][column][1];
      }
    }
    const Yuv420Picture in{
        kWidth,        kHeight, luma.data(), kYStride, uPlane.data() + l.uOffset, vTarget.data() + l.vOffset,
        kChromaStride, l.step};
    std::vector<uint32_t> out(kOutStride / 4 * kHeight, 0x12345678);
    YuvToRgb32(in, YuvMatrix::Bt601, YuvRange::Limited, out.data(), kOutStride);
    const char* expected[3] = {"ggr", "ggr", "bbb"};  // grey, red or blue by the dominant channel
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t p = out[y * kOutStride / 4 + x];
        const int r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
        const char seen = std::abs(r - b) < 8 && std::abs(g - b) < 8 ? 'g' : r > b ? 'r' : 'b';
        EXPECT_EQ(seen, expected[y][x]) << l.layout << " at " << x << "," << y;
      }
      EXPECT_EQ(out[y * kOutStride / 4 + kWidth], 0x12345678u) << l.layout << ": row padding written, row " << y;
    }
  }
}

}  // namespace
