/*
 * Checks ReadJpegSize, which takes width and height from a JPEG frame header, and its file-reading
 * wrapper. Valid streams must yield their size. Damaged streams must fail with a message
 * containing a given phrase. Every truncated prefix of a generated file is fed through, and an
 * unopenable path must be named in the error.
 */
#include "swf/jpeg_size.h"

#include <gtest/gtest.h>

#include "swf_test_util.h"

namespace lf::swf {
namespace {

using testing::Bytes;
using testing::Hex;

TEST(JpegSize, ReadsTheFrameHeader) {
  struct Case {
    const char* name;
    Bytes data;
    int width, height;
  };
  // The tables-first case skips a segment whose length 4 counts its own two bytes, then three FF
  // fill bytes, before the C2 frame header. The restart case puts two length-less markers before a
  // C1 header, where height 7 and width 9 follow the precision byte.
  const Case cases[] = {
      {"baseline after APP0", testing::MakeJpeg(640, 480), 640, 480},
      {"large", testing::MakeJpeg(65535, 1), 65535, 1},
      {"progressive, tables first, fill bytes",
       Hex("FF D8 FF C4 00 04 AA BB FF FF FF C2 00 0B 08 00 02 00 03 01 01 11 00 FF D9"), 3, 2},
      {"restart and TEM markers have no length", Hex("FF D8 FF D0 FF 01 FF C1 00 0B 08 00 07 00 09 01 01 11 00"), 9, 7},
  };
  for (const Case& c : cases) {
    JpegSize size;
    std::string error;
    ASSERT_TRUE(ReadJpegSize(c.data, &size, &error)) << c.name << ": " << error;
    EXPECT_EQ(size.width, c.width) << c.name;
    EXPECT_EQ(size.height, c.height) << c.name;
  }
}

TEST(JpegSize, RejectsDamagedData) {
  struct Case {
    const char* name;
    Bytes data;
    const char* message;
  };
  // A length of 10 00 claims 4096 bytes where four remain. A length of 00 01 cannot hold its own
  // two bytes. A frame header of length 5 fits the data but is too short to carry height and
  // width.
  const Case cases[] = {
      {"empty", {}, "not a JPEG"},
      {"PNG", Hex("89 50 4E 47 0D 0A 1A 0A"), "not a JPEG"},
      {"no frame header", Hex("FF D8 FF E0 00 04 00 00 FF D9"), "no frame header"},
      {"image data before frame header", Hex("FF D8 FF DA 00 04 00 00"), "no frame header"},
      {"segment past the end", Hex("FF D8 FF E0 10 00 00 00"), "past the end"},
      {"length below two", Hex("FF D8 FF E0 00 01 FF D9"), "past the end"},
      {"cut inside frame header", Hex("FF D8 FF C0 00 0B 08 00"), "past the end"},
      {"frame header too short", Hex("FF D8 FF C0 00 05 08 00 01"), "too short"},
      {"zero width", Hex("FF D8 FF C0 00 0B 08 00 10 00 00 01 01 11 00"), "no size"},
      {"garbage between segments", Hex("FF D8 00 FF C0"), "marker expected"},
      {"ends after fill bytes", Hex("FF D8 FF FF FF"), "ends before"},
  };
  for (const Case& c : cases) {
    JpegSize size;
    std::string error;
    EXPECT_FALSE(ReadJpegSize(c.data, &size, &error)) << c.name;
    // Only a substring is required, so more wording may surround the phrase.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

TEST(JpegSize, EveryPrefixOfAValidFileIsHandled) {
  const Bytes full = testing::MakeJpeg(10, 20);
  // MakeJpeg(10, 20) is 35 bytes: 20 of SOI and APP0, the 13-byte frame header and a 2-byte EOI.
  // Prefixes of 33 and 34 bytes succeed, and every shorter one must fail without crashing.
  for (size_t n = 0; n < full.size(); ++n) {
    JpegSize size;
    std::string error;
    Bytes prefix(full.begin(), full.begin() + static_cast<long>(n));
    bool ok = ReadJpegSize(prefix, &size, &error);
    // The frame header is complete once its 13 bytes are present.
    EXPECT_EQ(ok, n >= 33) << n;
  }
}

TEST(JpegSize, FileThatCannotBeOpenedNamesThePath) {
  JpegSize size;
  std::string error;
  EXPECT_FALSE(ReadJpegSizeFromFile("/nonexistent/pic.jpg", &size, &error));
  EXPECT_EQ(error, "Cannot open file /nonexistent/pic.jpg");
}

}  // namespace
}  // namespace lf::swf
