/*
 * Checks ReadSwfHeader and LoadSwf on uncompressed (FWS), zlib (CWS) and LZMA (ZWS) movies. Header
 * fields are checked, and so is the way a compressed body is expanded back to the plain FWS bytes.
 * The tests also cover rejecting data that is not a movie or is cut short, the size cap on
 * expansion, and the fact that both functions agree on every prefix. The second half walks
 * TagIterator over short and long tag headers and over damaged tag streams.
 */
#include "swf/header_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "lzma_movie.h"
#include "swf/tags.h"
#include "swf_test_util.h"

namespace lf::swf {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::ToHex;

// A 550 × 400 pixel frame in twips (20 per pixel), 24.5 frames per second, and two frames.
Bytes SmallMovie(uint8_t version = 8) {
  MovieHeader h;
  h.version = version;
  h.frame = Rect{0, 11000, 0, 8000};
  h.frameRate = FrameRateFixed(24.5);
  h.frameCount = 2;
  return SerializeMovie(h, {Tag{kTagSetBackgroundColor, {1, 2, 3}}, Tag{kTagShowFrame, {}}, Tag{kTagShowFrame, {}}});
}

TEST(HeaderReader, ReadsAnUncompressedHeader) {
  const Bytes movie = SmallMovie();
  SwfHeader h;
  std::string error;
  ASSERT_TRUE(ReadSwfHeader(movie, &h, &error)) << error;
  EXPECT_EQ(h.signature, Signature::kFws);
  EXPECT_EQ(h.version, 8);
  EXPECT_EQ(h.fileLength, movie.size());
  // 11000 needs 14 bits plus a sign bit, so each RECT field takes 15 bits.
  EXPECT_EQ(h.rectBits, 15);
  EXPECT_EQ(h.xmax, 11000u);
  EXPECT_EQ(h.ymax, 8000u);
  EXPECT_EQ(h.width, 550u);
  EXPECT_EQ(h.height, 400u);
  // 24.5 in 8.8 fixed point is 24 × 256 + 128 = 6272 = 0x1880.
  EXPECT_EQ(h.frameRateFixed, 0x1880);
  EXPECT_DOUBLE_EQ(h.frameRate, 24.5);
  EXPECT_EQ(h.frameCount, 2);
  // 8 bytes of signature, version and length, then ceil((5 + 4 × 15) / 8) = 9 bytes of RECT, 2
  // bytes of rate and 2 of frame count: 21 in all.
  EXPECT_EQ(h.headerSize, 21u);
}

TEST(HeaderReader, FieldsAreReadUnsigned) {
  // 40000 twips in a 16-bit field has its top bit set: as a signed value it would be negative.
  MovieHeader h;
  h.frame = Rect{0, 40000, 0, 20};
  h.frameRectBits = 16;
  SwfHeader read;
  std::string error;
  ASSERT_TRUE(ReadSwfHeader(SerializeMovie(h, {}), &read, &error)) << error;
  EXPECT_EQ(read.xmax, 40000u);
  // 40000 / 20 = 2000 pixels wide, and 20 twips make 1 pixel high.
  EXPECT_EQ(read.width, 2000u);
  EXPECT_EQ(read.height, 1u);
}

TEST(HeaderReader, CompressedMovieIsInflatedForItsTrueSize) {
  const Bytes plain = SmallMovie();
  const Bytes packed = CompressMovie(plain);
  ASSERT_EQ(packed[0], 'C');
  SwfHeader h;
  std::string error;
  ASSERT_TRUE(ReadSwfHeader(packed, &h, &error)) << error;
  EXPECT_EQ(h.signature, Signature::kCws);
  EXPECT_EQ(h.width, 550u);
  EXPECT_EQ(h.height, 400u);
  EXPECT_EQ(h.frameCount, 2);

  // LoadSwf keeps the compressed signature in its header but stores the expanded FWS bytes in
  // data.
  SwfFile file;
  ASSERT_TRUE(LoadSwf(packed, &file, &error)) << error;
  EXPECT_EQ(file.data, plain) << "inflated to the FWS form";
  EXPECT_EQ(file.header.signature, Signature::kCws);
}

TEST(HeaderReader, LzmaMovieIsDecodedWithOrWithoutItsEndMarker) {
  const Bytes plain = SmallMovie(13);
  // The LZMA stream is made once with its end marker and once without; both must decode to the
  // same plain bytes.
  for (bool endMarker : {true, false}) {
    const std::string zws = lf::testing::LzmaMovie(std::string(plain.begin(), plain.end()), endMarker);
    ASSERT_EQ(zws.substr(0, 3), "ZWS");
    const Bytes packed(zws.begin(), zws.end());
    SwfHeader h;
    std::string error;
    ASSERT_TRUE(ReadSwfHeader(packed, &h, &error)) << error;
    EXPECT_EQ(h.signature, Signature::kZws);
    EXPECT_EQ(h.width, 550u);
    EXPECT_EQ(h.frameCount, 2);
    SwfFile file;
    ASSERT_TRUE(LoadSwf(packed, &file, &error)) << error;
    EXPECT_EQ(file.data, plain) << "decoded to the FWS form; end marker " << endMarker;
  }

  // Cut short, it keeps what could be decoded, as a zlib stream cut short does.
  Bytes noise(20000);
  uint32_t state = 1;
  // A linear congruential generator fills 20000 bytes that compress poorly, so half of the LZMA
  // stream holds only part of the movie. The load must still succeed with a true prefix of more
  // than 1000 bytes.
  for (uint8_t& b : noise) b = static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 24);
  MovieHeader header;
  header.version = 13;
  const Bytes large = SerializeMovie(header, {Tag{kTagSetBackgroundColor, noise}});
  const std::string zws = lf::testing::LzmaMovie(std::string(large.begin(), large.end()), true);
  const Bytes cut(zws.begin(), zws.begin() + static_cast<long>(zws.size() / 2));
  SwfFile file;
  std::string error;
  ASSERT_TRUE(LoadSwf(cut, &file, &error)) << error;
  EXPECT_GT(file.data.size(), 1000u);
  EXPECT_LT(file.data.size(), large.size());
  EXPECT_TRUE(std::equal(file.data.begin(), file.data.end(), large.begin()));
}

TEST(HeaderReader, RejectsWhatIsNotAMovie) {
  struct Case {
    const char* name;
    Bytes data;
    const char* message;
  };
  const Case cases[] = {
      {"empty", {}, "too short"},
      {"seven bytes", Hex("46 57 53 08 00 00 00"), "too short"},
      {"LZMA header cut short", Hex("5A 57 53 0D 20 00 00 00 00 00 00 00"), "ends inside its header"},
      {"LZMA properties out of range", Hex("5A 57 53 0D 20 00 00 00 01 00 00 00 FF 00 00 01 00 00"), "damaged"},
      {"other signature", Hex("47 49 46 38 39 61 01 00"), "not a SWF"},
      {"header cut short", Hex("46 57 53 08 20 00 00 00 78 00 05"), "ends inside its header"},
      {"damaged deflate data", Hex("43 57 53 08 20 00 00 00 78 9C FF FF FF FF"), "damaged"},
      {"compressed but empty", Hex("43 57 53 08 20 00 00 00"), "ends inside its header"},
  };
  // The message is checked after ReadSwfHeader, before LoadSwf reuses the same error string.
  for (const Case& c : cases) {
    SwfHeader h;
    std::string error;
    EXPECT_FALSE(ReadSwfHeader(c.data, &h, &error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    SwfFile f;
    EXPECT_FALSE(LoadSwf(c.data, &f, &error)) << c.name;
  }
}

// For the plain and the zlib form, every prefix length from 0 to the full size must give the same
// verdict from both functions. Only for the plain movie is the threshold pinned: exactly the 21
// header bytes.
TEST(HeaderReader, EveryPrefixIsHandled) {
  for (const Bytes& movie : {SmallMovie(), CompressMovie(SmallMovie())}) {
    for (size_t n = 0; n <= movie.size(); ++n) {
      Bytes prefix(movie.begin(), movie.begin() + static_cast<long>(n));
      SwfHeader h;
      SwfFile f;
      std::string error;
      bool headerOk = ReadSwfHeader(prefix, &h, &error);
      bool loadOk = LoadSwf(prefix, &f, &error);
      EXPECT_EQ(headerOk, loadOk) << n;
      if (movie[0] == 'F') {
        EXPECT_EQ(headerOk, n >= 21) << n;
      }
    }
  }
}

// 2 MiB of zeros compresses below 16 KiB. With a 1 MiB cap LoadSwf must refuse with a message
// naming the cap; with the default cap it loads the full size; and ReadSwfHeader still succeeds.
TEST(HeaderReader, InflationStopsAtTheCap) {
  MovieHeader h;
  Bytes big = SerializeMovie(h, {Tag{kTagDoAction, Bytes(2 << 20, 0)}});
  Bytes bomb = CompressMovie(big);
  ASSERT_LT(bomb.size(), 16u * 1024);
  SwfFile f;
  std::string error;
  EXPECT_FALSE(LoadSwf(bomb, &f, &error, 1 << 20));
  EXPECT_NE(error.find("more than 1 MiB"), std::string::npos) << error;
  EXPECT_TRUE(LoadSwf(bomb, &f, &error)) << error;
  EXPECT_EQ(f.data.size(), big.size());
  SwfHeader header;
  EXPECT_TRUE(ReadSwfHeader(bomb, &header, &error)) << "the header alone needs only a few bytes";
}

// Collects the code of each tag the iterator yields, then reports the iterator's error, which is
// empty when the walk ended cleanly.
std::vector<uint16_t> Codes(std::span<const uint8_t> tags, std::string* error) {
  std::vector<uint16_t> codes;
  TagIterator it(tags);
  TagView t;
  while (it.Next(&t)) codes.push_back(t.code);
  *error = it.error();
  return codes;
}

TEST(TagIterator, WalksShortAndLongTags) {
  // A short header is 2 bytes. The value 0x3F in the low six bits selects a 32-bit length, making
  // a 6-byte header. Tags sit at offsets 0 (2 + 3), 5 (6 + 2) and 13, and End is at 15; the tag
  // after End is never yielded.
  const Bytes tags = Hex("43 02 01 02 03  3F 03 02 00 00 00 AA BB  40 00  00 00  40 00");
  std::string error;
  EXPECT_EQ(Codes(tags, &error), (std::vector<uint16_t>{kTagSetBackgroundColor, kTagDoAction, kTagShowFrame}));
  EXPECT_EQ(error, "");

  TagIterator it(tags);
  TagView t;
  ASSERT_TRUE(it.Next(&t));
  ASSERT_TRUE(it.Next(&t));
  EXPECT_EQ(t.offset, 5u);
  EXPECT_EQ(t.headerSize, 6u);
  EXPECT_EQ(ToHex(Bytes(t.body.begin(), t.body.end())), "AA BB");
  EXPECT_EQ(t.End(), 13u);
  ASSERT_TRUE(it.Next(&t));
  EXPECT_FALSE(it.Next(&t));
  EXPECT_EQ(it.endTagOffset(), 15u);
}

TEST(TagIterator, DamageIsAnErrorAndAMissingEndIsNot) {
  struct Case {
    const char* name;
    Bytes tags;
    size_t count;
    const char* message;  // empty: no error
  };
  // A missing End tag is not an error; count is the number of tags yielded before the walk stops.
  const Case cases[] = {
      {"no End tag", Hex("40 00 40 00"), 2, ""},
      {"body past the end", Hex("40 00 43 02 01"), 1, "runs past the end"},
      {"long length past the end", Hex("3F 03 FF FF FF FF 00"), 0, "runs past the end"},
      {"long header cut", Hex("3F 03 02 00"), 0, "cut short"},
      {"one stray byte", Hex("40 00 01"), 1, "cut short"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Codes(c.tags, &error).size(), c.count) << c.name;
    if (*c.message) {
      EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    } else {
      EXPECT_EQ(error, "") << c.name;
    }
  }
}

}  // namespace
}  // namespace lf::swf
