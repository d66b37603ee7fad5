/*
 * Checks the picture movie builder. WriteImageMovie reads a JPEG and writes a one-frame SWF: a
 * header, a background, a JPEG bitmap tag, a shape filled with that bitmap, then placement and
 * frame tags, compared byte for byte at fixed offsets. Character ids come from a counter kept by
 * image_movie across calls, so the fixture clears it with ResetForTesting before and after each
 * test. Later tests drive the lower-level steps directly in the order Begin, SetBackground,
 * AddPicture, Place, ShowFrames, Serialize and End, and check size limits, the frame rate range
 * and error messages.
 */
#include "swf/image_movie.h"

#include <gtest/gtest.h>

#include "swf/header_reader.h"
#include "swf_test_util.h"

namespace lf::swf {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::Slice;
using testing::ToHex;

class ImageMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_movie::ResetForTesting();
    dir_ = testing::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { image_movie::ResetForTesting(); }

  // Writes a generated w × h JPEG into the test's folder, named after its size, and returns its
  // path; size is passed through to MakeJpeg as a target file size.
  std::string Jpeg(int w, int h, size_t size = 0) {
    auto path = dir_ / ("p" + std::to_string(w) + "x" + std::to_string(h) + ".jpg");
    testing::WriteFile(path, testing::MakeJpeg(w, h, size));
    return path.string();
  }
  std::string Out(const std::string& name) { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

// Offsets in a picture movie: header 21, background tag 5, then the DefineBitsJPEG2 tag.
constexpr size_t kJpegTag = 26;
// The JPEG tag has a 6-byte long header and 8 bytes besides the picture (the 2-byte id, two 2-byte
// markers before it and one after), so the shape tag starts right after them.
size_t ShapeTag(size_t jpegSize) { return kJpegTag + 6 + 8 + jpegSize; }

TEST_F(ImageMovieTest, WorkedExample100x50IsByteExact) {
  std::string jpg = Jpeg(100, 50);
  const Bytes jpeg = testing::ReadFile(jpg);
  std::string error;
  ASSERT_TRUE(WriteImageMovie(jpg, Out("pic.swf"), &error)) << error;
  const Bytes f = testing::ReadFile(Out("pic.swf"));
  // The fixed overhead is 21 header + 5 background + 14 JPEG tag + 52 shape + 11 closing bytes =
  // 103.
  ASSERT_EQ(f.size(), jpeg.size() + 103);

  Bytes header = Hex("46 57 53 04");
  // Only the two low length bytes are taken from the size, with the two high bytes written as
  // zero, so the expected header assumes a file under 64 KiB.
  header.push_back(static_cast<uint8_t>(f.size()));
  header.insert(header.end(), {static_cast<uint8_t>(f.size() >> 8), 0, 0});
  Bytes rest = Hex("80 00 00 3E 80 00 00 1F 40 00 0A 01 00");
  header.insert(header.end(), rest.begin(), rest.end());
  EXPECT_EQ(ToHex(Slice(f, 0, 21)), ToHex(header));
  EXPECT_EQ(ToHex(Slice(f, 21, 5)), "43 02 FF FF FF");

  Bytes jpegPrefix = Hex("7F 05");
  uint32_t bodyLength = static_cast<uint32_t>(jpeg.size() + 8);
  // The 32-bit body length is written little-endian, low byte first.
  for (int i = 0; i < 4; ++i) jpegPrefix.push_back(static_cast<uint8_t>(bodyLength >> (8 * i)));
  Bytes idAndMarkers = Hex("01 00 FF D9 FF D8");
  jpegPrefix.insert(jpegPrefix.end(), idAndMarkers.begin(), idAndMarkers.end());
  EXPECT_EQ(ToHex(Slice(f, kJpegTag, 12)), ToHex(jpegPrefix));
  EXPECT_EQ(Slice(f, kJpegTag + 12, jpeg.size()), jpeg) << "the JPEG bytes are embedded unchanged";
  EXPECT_EQ(ToHex(Slice(f, kJpegTag + 12 + jpeg.size(), 2)), "FF D9");

  EXPECT_EQ(ToHex(Slice(f, ShapeTag(jpeg.size()), 52)),
            "B2 00 02 00 60 00 3E 80 00 1F 40 02 41 FF FF D9 40 00 05 00 00 01 00 41 01 00 D9 40 00 05 00 00 01 "
            "00 00 20 35 8F A0 7D 17 44 18 72 C1 8E 87 D0 E5 7D 00 00");
  EXPECT_EQ(ToHex(Slice(f, ShapeTag(jpeg.size()) + 52, 11)), "85 06 02 01 00 02 00 40 00 00 00");
}

TEST_F(ImageMovieTest, OnePixelPictureUsesSixBitEdges) {
  std::string jpg = Jpeg(1, 1);
  std::string error;
  ASSERT_TRUE(WriteImageMovie(jpg, Out("one.swf"), &error)) << error;
  const Bytes f = testing::ReadFile(Out("one.swf"));
  // Frame 20 x 20 twips in the 16-bit RECT.
  EXPECT_EQ(ToHex(Slice(f, 8, 9)), "80 00 00 00 A0 00 00 00 A0");
  const size_t shape = ShapeTag(testing::MakeJpeg(1, 1).size());
  // Tag header 2, id 2, RECT 4, fills 1 + 11 + 11, lines 1, index bits 1, then the records:
  // style change 001101 | move bits 00110 | 010100 010100 | fill 10, then each edge
  // 11 0100 0 v with a 6-bit delta (-20 = 101100, +20 = 010100), the end record 000000, padding.
  const Bytes records = Hex("20 34 CA 29 68 59 A3 66 82 9A 2A 00");
  EXPECT_EQ(ToHex(Slice(f, shape + 32, records.size())), ToHex(records));
  EXPECT_EQ(ToHex(Slice(f, shape, 2)), "AA 00") << "DefineShape of 42 bytes";
}

// 1638 × 20 = 32760 twips fits a signed 16-bit field, so the RECT needs 16 bits. The rate 10 << 8
// is 10 frames per second in 8.8.
TEST_F(ImageMovieTest, LargestPictureFillsTheSixteenBitFrameFields) {
  std::string error;
  ASSERT_TRUE(WriteImageMovie(Jpeg(1638, 1638), Out("big.swf"), &error)) << error;
  const Bytes f = testing::ReadFile(Out("big.swf"));
  SwfHeader h;
  ASSERT_TRUE(ReadSwfHeader(f, &h, &error)) << error;
  EXPECT_EQ(h.rectBits, 16);
  EXPECT_EQ(h.xmax, 32760u);
  EXPECT_EQ(h.ymax, 32760u);
  EXPECT_EQ(h.width, 1638u);
  EXPECT_EQ(h.frameCount, 1);
  EXPECT_EQ(h.frameRateFixed, 10 << 8);
}

TEST_F(ImageMovieTest, PictureOverTheLimitIsRefused) {
  // 1639 pixels is 32780 twips, beyond a signed 16-bit field. Each oversized picture must fail
  // with the limit in the message, write no file and leave the counter at 0.
  for (auto [w, h] : {std::pair{1639, 10}, std::pair{10, 1639}, std::pair{5000, 5000}}) {
    std::string error;
    EXPECT_FALSE(WriteImageMovie(Jpeg(w, h), Out("too-big.swf"), &error));
    EXPECT_NE(error.find("1638"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(Out("too-big.swf")));
  }
  EXPECT_EQ(image_movie::LastCharacterId(), 0);
}

// Each successful write leaves the counter reset, so both files number the bitmap 1 and the shape
// 2.
TEST_F(ImageMovieTest, TwoConversionsInARowNumberBitmapOneAndShapeTwo) {
  std::string jpg = Jpeg(8, 4);
  const size_t jpegSize = testing::ReadFile(jpg).size();
  for (const char* name : {"a.swf", "b.swf"}) {
    std::string error;
    ASSERT_TRUE(WriteImageMovie(jpg, Out(name), &error)) << error;
    const Bytes f = testing::ReadFile(Out(name));
    EXPECT_EQ(ToHex(Slice(f, kJpegTag + 6, 2)), "01 00") << name;
    EXPECT_EQ(ToHex(Slice(f, ShapeTag(jpegSize) + 2, 2)), "02 00") << name;
    EXPECT_EQ(ToHex(Slice(f, f.size() - 11, 7)), "85 06 02 01 00 02 00") << name;
  }
}

TEST_F(ImageMovieTest, OutputThatCannotBeCreatedKeepsTheCounter) {
  std::string jpg = Jpeg(8, 4);
  const size_t jpegSize = testing::ReadFile(jpg).size();
  std::string error;
  EXPECT_FALSE(WriteImageMovie(jpg, Out("no-such-folder/x.swf"), &error));
  EXPECT_NE(error.find("Cannot create file"), std::string::npos) << error;
  // The failed write has already used ids 1 and 2 and does not reset the counter.
  EXPECT_EQ(image_movie::LastCharacterId(), 2);

  // The next build numbers from 3 on, consistently within its file, and then resets the counter.
  ASSERT_TRUE(WriteImageMovie(jpg, Out("next.swf"), &error)) << error;
  const Bytes f = testing::ReadFile(Out("next.swf"));
  EXPECT_EQ(ToHex(Slice(f, kJpegTag + 6, 2)), "03 00");
  EXPECT_EQ(ToHex(Slice(f, ShapeTag(jpegSize) + 2, 2)), "04 00");
  EXPECT_EQ(ToHex(Slice(f, ShapeTag(jpegSize) + 23, 2)), "03 00") << "fill 2 uses this file's bitmap";
  EXPECT_EQ(ToHex(Slice(f, f.size() - 11, 7)), "85 06 02 01 00 04 00");
  EXPECT_EQ(image_movie::LastCharacterId(), 0);
}

TEST_F(ImageMovieTest, MissingPictureAddsNothingAndPlacesWithMoveFlag) {
  image_movie::Begin();
  image_movie::SetBackground(0xFFFFFF);
  EXPECT_EQ(image_movie::AddPicture(Out("absent.jpg"), 0, 0, 10, 10), 0);
  // Place runs even though AddPicture returned 0 for the missing file, and the bytes after the
  // header show the place tag written anyway.
  image_movie::Place(0, 1);
  image_movie::ShowFrames(1);
  std::string error;
  const Bytes f = image_movie::Serialize(10, 10, 10, &error);
  image_movie::End();
  ASSERT_FALSE(f.empty()) << error;
  EXPECT_EQ(ToHex(Slice(f, 21, f.size() - 21)), "43 02 FF FF FF 83 06 01 01 00 40 00 00 00");
  EXPECT_EQ(image_movie::LastCharacterId(), 0);
}

TEST_F(ImageMovieTest, JpegBodyIsFileSizePlusEight) {
  std::string jpg = Jpeg(16, 16, 10000);
  ASSERT_EQ(testing::ReadFile(jpg).size(), 10000u);
  std::string error;
  ASSERT_TRUE(WriteImageMovie(jpg, Out("ten.swf"), &error)) << error;
  const Bytes f = testing::ReadFile(Out("ten.swf"));
  // 10000 + 8 = 10008 = 0x2718, written little-endian as 18 27.
  EXPECT_EQ(ToHex(Slice(f, kJpegTag, 6)), "7F 05 18 27 00 00");  // 10008
}

TEST_F(ImageMovieTest, ShowFramesCountsIntoTheHeaderAndRateIsChecked) {
  image_movie::Begin();
  image_movie::ShowFrames(3);
  std::string error;
  Bytes f = image_movie::Serialize(1, 1, 255, &error);
  ASSERT_FALSE(f.empty()) << error;
  // In the 21-byte header, bytes 17 and 18 are the 8.8 rate (255 gives 00 FF) and bytes 19 and 20
  // the frame count, here 3 from ShowFrames.
  EXPECT_EQ(ToHex(Slice(f, 17, 4)), "00 FF 03 00");
  // 256 does not fit the whole-number byte of the 8.8 rate, so Serialize returns empty bytes and
  // sets the error.
  EXPECT_TRUE(image_movie::Serialize(1, 1, 256, &error).empty());
  EXPECT_NE(error.find("frame rate"), std::string::npos);
  image_movie::End();
}

TEST_F(ImageMovieTest, WriteImageMovieReportsUnreadablePicture) {
  std::string error;
  EXPECT_FALSE(WriteImageMovie(Out("absent.jpg"), Out("x.swf"), &error));
  EXPECT_NE(error.find("Cannot open file"), std::string::npos) << error;
  // These five bytes are not a JPEG, so the second call must fail on the content rather than on
  // opening the file.
  testing::WriteFile(dir_ / "text.jpg", Hex("48 65 6C 6C 6F"));
  EXPECT_FALSE(WriteImageMovie((dir_ / "text.jpg").string(), Out("x.swf"), &error));
  EXPECT_NE(error.find("not a JPEG"), std::string::npos) << error;
}

}  // namespace
}  // namespace lf::swf
