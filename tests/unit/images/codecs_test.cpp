// The codecs and the resampler on their own: bitmap variants the writer never makes, damaged
// files of every format, and what each filter does to a known pattern.
#include <gtest/gtest.h>

#include "system/images/bmp.h"
#include "system/images/jpeg.h"
#include "system/images/png.h"
#include "system/images/resample.h"

namespace lf::system::images {
namespace {

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A bitmap file with an info header of `infoSize` bytes, optional masks, and the rows as given.
std::vector<uint8_t> Bitmap(int32_t width, int32_t height, int bits, uint32_t compression,
                            const std::vector<uint32_t>& masks, const std::vector<uint8_t>& rows,
                            const std::vector<uint32_t>& palette = {}) {
  std::vector<uint8_t> out = {'B', 'M'};
  const uint32_t pixelsAt = static_cast<uint32_t>(14 + 40 + 4 * masks.size() + 4 * palette.size());
  Put(out, pixelsAt + static_cast<uint32_t>(rows.size()), 4);
  Put(out, 0, 4);
  Put(out, pixelsAt, 4);
  Put(out, 40, 4);
  Put(out, static_cast<uint32_t>(width), 4);
  Put(out, static_cast<uint32_t>(height), 4);
  Put(out, 1, 2);
  Put(out, static_cast<uint32_t>(bits), 2);
  Put(out, compression, 4);
  for (int i = 0; i < 4; ++i) Put(out, i == 2 ? static_cast<uint32_t>(palette.size()) : 0, 4);
  Put(out, 0, 4);
  for (uint32_t m : masks) Put(out, m, 4);
  for (uint32_t c : palette) Put(out, c, 4);
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

TEST(Bmp, ReadsTheVariantsOtherProgramsWrite) {
  // 2x2, top-down (negative height), 16-bit 5-6-5 bit fields: red, green / blue, white.
  const Image rgb565 =
      DecodeBmp(Bitmap(2, -2, 16, 3, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}));
  EXPECT_EQ(rgb565.Rgb(0, 0), 0xFF0000u);
  EXPECT_EQ(rgb565.Rgb(1, 0), 0x00FF00u);
  EXPECT_EQ(rgb565.Rgb(0, 1), 0x0000FFu);
  EXPECT_EQ(rgb565.Rgb(1, 1), 0xFFFFFFu);
  // 1-bit, bottom-up, 3 pixels wide: rows padded to 4 bytes; the last row in the file is the top.
  const Image mono = DecodeBmp(Bitmap(3, 2, 1, 0, {}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}, {0x000000, 0xFFFFFF}));
  EXPECT_TRUE(mono.Indexed());
  EXPECT_EQ(mono.Rgb(0, 0), 0u);
  EXPECT_EQ(mono.Rgb(1, 0), 0xFFFFFFu);
  EXPECT_EQ(mono.Rgb(0, 1), 0xFFFFFFu);
  EXPECT_EQ(mono.Rgb(1, 1), 0u);
  // Written and read again: indexed keeps its palette, 32 bits keep their depth.
  const Image again = DecodeBmp(EncodeBmp(mono));
  EXPECT_EQ(again.bitsPerPixel, 1);
  EXPECT_EQ(again.indices, mono.indices);
  EXPECT_EQ(DecodeBmp(EncodeBmp(SolidImage(3, 3, 0x123456, 32))).Rgb(2, 2), 0x123456u);
}

TEST(Codecs, DamagedFilesAreErrors) {
  const std::vector<uint8_t> bmp = EncodeBmp(SolidImage(16, 16, 0x808080));
  const std::vector<uint8_t> jpeg = EncodeJpeg(SolidImage(16, 16, 0x808080), 90);
  const std::vector<uint8_t> png = EncodePng(SolidImage(16, 16, 0x808080), std::nullopt);
  auto cut = [](const std::vector<uint8_t>& data, size_t size) {
    return std::vector<uint8_t>(data.begin(), data.begin() + static_cast<ptrdiff_t>(std::min(size, data.size())));
  };
  std::vector<uint8_t> hugeBmp = Bitmap(60000, 60000, 24, 0, {}, {0, 0, 0, 0});
  std::vector<uint8_t> oddBits = Bitmap(1, 1, 7, 0, {}, {0, 0, 0, 0});
  std::vector<uint8_t> rle = Bitmap(1, 1, 8, 1, {}, {0, 0, 0, 0});
  for (const auto& data : {cut(bmp, 0), cut(bmp, 20), cut(bmp, bmp.size() - 1), hugeBmp, oddBits, rle})
    EXPECT_THROW(DecodeBmp(data), std::runtime_error);
  std::vector<uint8_t> hugeJpeg = jpeg;
  for (size_t i = 0; i + 8 < hugeJpeg.size(); ++i)
    if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) hugeJpeg[i + 5] = hugeJpeg[i + 7] = 0xFF;  // 65295 x 65295
  for (const auto& data : {cut(jpeg, 0), cut(jpeg, 2), cut(jpeg, 100), hugeJpeg, png, bmp})
    EXPECT_THROW(DecodeJpeg(data), std::runtime_error);
  for (const auto& data : {cut(png, 0), cut(png, 30), cut(png, png.size() - 20), jpeg})
    EXPECT_THROW(DecodePng(data), std::runtime_error);
}

TEST(Resample, Filters) {
  // Two columns, black and white.
  Image pair = SolidImage(2, 1, 0xFFFFFF);
  pair.bgra[0] = pair.bgra[1] = pair.bgra[2] = 0;
  const Image nearest = Resample(pair, 4, 1, Filter::kNearest);
  EXPECT_EQ(nearest.Rgb(0, 0), 0u);
  EXPECT_EQ(nearest.Rgb(1, 0), 0u);
  EXPECT_EQ(nearest.Rgb(2, 0), 0xFFFFFFu);
  EXPECT_EQ(nearest.bgra[3], 0xFF) << "opaque";
  // Shrinking a black-and-white pair to one pixel averages them.
  EXPECT_TRUE((Resample(pair, 1, 1, Filter::kBox).Rgb(0, 0) & 0xFF) >= 126);
  EXPECT_TRUE((Resample(pair, 1, 1, Filter::kBox).Rgb(0, 0) & 0xFF) <= 129);
  // The cosine kernel rises smoothly between the two.
  const Image cosine = Resample(pair, 8, 1, Filter::kCosine);
  for (int x = 1; x < 8; ++x) EXPECT_GE(cosine.Rgb(x, 0) & 0xFF, cosine.Rgb(x - 1, 0) & 0xFF);
  EXPECT_LT(cosine.Rgb(0, 0) & 0xFF, 10u);
  EXPECT_GT(cosine.Rgb(7, 0) & 0xFF, 245u);
  // A flat colour stays flat under every filter, at any size.
  for (Filter f : {Filter::kNearest, Filter::kBox, Filter::kCosine})
    for (auto [w, h] : {std::pair{7, 3}, std::pair{1, 1}, std::pair{50, 40}})
      EXPECT_EQ(Resample(SolidImage(13, 9, 0x336699), w, h, f).Rgb(w - 1, h - 1), 0x336699u);
  EXPECT_EQ(Resample(pair, 0, 5, Filter::kBox).PixelCount(), 0u);
}

}  // namespace
}  // namespace lf::system::images
