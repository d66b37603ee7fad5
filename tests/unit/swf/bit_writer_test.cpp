/*
 * Checks the SWF writing helpers byte for byte. BitWriter packs fields most significant bit first
 * and pads to a byte boundary before whole-byte writes. The record writers build rectangles,
 * matrices and colours on top of it. The tag functions produce tag headers, the 8.8 frame rate and
 * a whole movie with its file header.
 */
#include "swf/bit_writer.h"

#include <gtest/gtest.h>

#include "swf/tags.h"
#include "swf_test_util.h"

namespace lf::swf {
namespace {

using testing::ToHex;

// The signed count is the magnitude's bit length plus a sign bit, and the same count is expected
// for a value and its negation. Zero takes 0 unsigned bits but 1 signed bit.
TEST(BitCounts, UnsignedIsTheBitLengthAndSignedAddsOne) {
  struct Case {
    int64_t value;
    int unsignedBits;
    int signedBits;
  };
  const Case cases[] = {
      {0, 0, 1},    {1, 1, 2},       {2, 2, 3},         {20, 5, 6},           {255, 8, 9},
      {256, 9, 10}, {32760, 15, 16}, {1310720, 21, 22}, {2147483647, 31, 32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnsignedBitCount(static_cast<uint32_t>(c.value)), c.unsignedBits) << c.value;
    EXPECT_EQ(SignedBitCount(static_cast<int32_t>(c.value)), c.signedBits) << c.value;
    EXPECT_EQ(SignedBitCount(static_cast<int32_t>(-c.value)), c.signedBits) << -c.value;
  }
  EXPECT_EQ(UnsignedBitCount(0xFFFFFFFFu), 32);
  // The list form returns the widest entry: -20 needs 6.
  EXPECT_EQ(SignedBitCount({0, -20, 5}), 6);
}

TEST(BitWriter, WritesMostSignificantBitFirstAndAlignsForBytes) {
  BitWriter w;
  w.WriteUnsigned(5, 3);  // 101
  w.WriteSigned(-1, 2);   // 11
  w.WriteU16(0x1234);     // pads 000, then little-endian
  w.WriteSigned(-20, 6);  // 101100
  w.WriteU32(0x01020304);
  w.WriteString("ab");
  // The bits 101, 11 and 000 padding make 1011 1000, which is B8. The 101100 is padded to 1011
  // 0000, which is B0, before the U32 is written.
  EXPECT_EQ(ToHex(w.Take()), "B8 34 12 B0 04 03 02 01 61 62 00");
}

TEST(Records, RectMatrixAndColours) {
  BitWriter w;
  // 11000 needs 15 signed bits, so the 5-bit count 01111 starts the first byte 0111 1000, which is
  // 78. The 5 + 4×15 = 65 bits fill 9 bytes.
  WriteRect(w, Rect{0, 11000, 0, 8000});  // a 550 x 400 stage: 15-bit fields
  EXPECT_EQ(ToHex(w.Take()), "78 00 05 5F 00 00 0F A0 00");

  WriteMatrix(w, Matrix{});  // no scale, no rotation, translation (0, 0) in 1-bit fields
  EXPECT_EQ(ToHex(w.Take()), "02 00");

  Matrix rotate;
  rotate.hasRotate = true;
  rotate.rotateSkew0 = 1;
  rotate.rotateSkew1 = -1;
  WriteMatrix(w, rotate);  // 0 1 00010 01 11 00001 0 0
  EXPECT_EQ(ToHex(w.Take()), "44 E1 00");

  WriteRgb(w, ColourFromRgb(0x11, 0x22, 0x33));
  // The integer's low byte is written first, so 0x0000FF starts with FF; the alpha 80 follows.
  WriteRgba(w, 0x0000FF, 0x80);
  EXPECT_EQ(ToHex(w.Take()), "11 22 33 FF 00 00 80");
}

// A short header is code << 6 | length, stored little-endian: 9 << 6 + 3 = 0x243 gives "43 02". At
// length 63, or when forced, the length field is 0x3F and a 32-bit length follows.
TEST(Tags, HeaderIsShortUpToSixtyTwoBytes) {
  struct Case {
    uint16_t code;
    uint32_t length;
    bool forceLong;
    const char* hex;
  };
  const Case cases[] = {
      {kTagEnd, 0, false, "00 00"},
      {kTagShowFrame, 0, false, "40 00"},
      {kTagSetBackgroundColor, 3, false, "43 02"},
      {kTagDoAction, 62, false, "3E 03"},
      {kTagDoAction, 63, false, "3F 03 3F 00 00 00"},
      {kTagDefineBitsJpeg2, 5, true, "7F 05 05 00 00 00"},
      {kTagDefineBitsJpeg2, 10008, false, "7F 05 18 27 00 00"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    AppendTagHeader(out, c.code, c.length, c.forceLong);
    EXPECT_EQ(ToHex(out), c.hex) << c.code << "/" << c.length;
  }
}

TEST(Tags, FrameRateIsEightDotEight) {
  EXPECT_EQ(FrameRateFixed(12), 0x0C00);
  EXPECT_EQ(FrameRateFixed(12.5), 0x0C80);
  EXPECT_EQ(FrameRateFixed(0), 0);
  // 1000 exceeds the largest 8.8 value, so the result is clamped to 0xFFFF.
  EXPECT_EQ(FrameRateFixed(1000), 0xFFFF);
}

TEST(Tags, MovieHasHeaderTagsEndAndItsLength) {
  MovieHeader h;
  h.version = 6;
  h.frame = Rect{0, 11000, 0, 8000};
  h.frameRate = FrameRateFixed(12);
  h.frameCount = 1;
  auto bytes = SerializeMovie(h, {Tag{kTagShowFrame, {}}});
  // The file length 0x19 (25) is the 8-byte header plus a 9-byte rectangle, 2-byte rate, 2-byte
  // frame count, ShowFrame (2) and the End tag (2) that SerializeMovie appends.
  EXPECT_EQ(ToHex(bytes), "46 57 53 06 19 00 00 00 78 00 05 5F 00 00 0F A0 00 00 0C 01 00 40 00 00 00");
}

}  // namespace
}  // namespace lf::swf
