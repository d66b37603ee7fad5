// The image commands through the console: fixtures written by the test, results decoded and their
// pixels compared.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sandbox.h"
#include "swf/header_reader.h"
#include "system/images/bmp.h"
#include "system/images/jpeg.h"
#include "system/images/png.h"

namespace lf::system::images {
namespace {

using lf::testing::Call;
using lf::testing::Done;
using lf::testing::Error;
using lf::testing::Lux;
using lf::testing::Sandbox;
using lf::testing::Set;
namespace fs = std::filesystem;

// Reads the whole file into memory.
std::vector<uint8_t> Bytes(const fs::path& path) { return ReadWholeFile(path.string()); }

// Parent folders are created first, so fixtures can live in subfolders such as dir.v1.
void Save(const fs::path& path, const std::vector<uint8_t>& data) {
  fs::create_directories(path.parent_path());
  WriteWholeFile(path.string(), data);
}

// Left half red, right half white: colours that survive JPEG well enough to check.
Image Halves(int width, int height) {
  // Starts all white, then paints columns 0 to width/2-1 red; for width 40 that is columns 0 to
  // 19.
  Image image = SolidImage(width, height, 0xFFFFFF);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width / 2; ++x) {
      // Four bytes per pixel, rows one after another; in BGRA order the third byte is red.
      uint8_t* p = &image.bgra[4 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x))];
      p[0] = 0, p[1] = 0, p[2] = 0xFF;
    }
  return image;
}

// A varied picture, so that JPEG quality shows in the file size.
Image Noise(int width, int height) {
  Image image = SolidImage(width, height, 0);
  uint32_t seed = 12345;
  // Every byte, alpha included, comes from the top byte of a seed updated at each step; the fixed
  // start makes the same picture, and so the same files, on every run.
  for (uint8_t& byte : image.bgra) byte = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
  return image;
}

// An 8-bit picture whose palette holds white, black and fuchsia.
Image Indexed(int width, int height) {
  Image image;
  image.width = width, image.height = height, image.bitsPerPixel = 8;
  image.palette = {0xFFFFFF, 0x000000, 0xFF00FF};
  image.indices.resize(image.PixelCount());
  // Pixel i takes palette entry i % 3, so in a 6-wide image pixel (1,0) is black and (2,0)
  // fuchsia, as the PNG checks use.
  for (size_t i = 0; i < image.indices.size(); ++i) image.indices[i] = static_cast<uint8_t>(i % 3);
  return image;
}

// Compares the three low channel bytes, each within the tolerance, and ignores the top byte.
bool Near(uint32_t a, uint32_t b, int tolerance = 12) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

int BmpBits(const fs::path& path) {
  const auto data = Bytes(path);
  // Bytes 28 and 29 hold the bitmap's bits-per-pixel, little-endian; a file too short to reach
  // them gives 0.
  return data.size() > 29 ? data[28] | data[29] << 8 : 0;
}

class ImagesConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixtures include a JPEG with an upper-case extension, a 640x480 JPEG, a file with no
    // extension inside a dotted folder, and a PNG named .jpg.
    Save(box_.Work() / "photo.bmp", EncodeBmp(Halves(40, 20)));
    Save(box_.Work() / "noise.bmp", EncodeBmp(Noise(64, 64)));
    Save(box_.Work() / "dir.v1/name", EncodeBmp(Halves(8, 8)));
    Save(box_.Work() / "indexed.bmp", EncodeBmp(Indexed(6, 4)));
    Save(box_.Work() / "pic.JPG", EncodeJpeg(Halves(40, 30), 90));
    Save(box_.Work() / "big.jpg", EncodeJpeg(SolidImage(640, 480, 0x336699), 90));
    Save(box_.Work() / "fake.jpg", EncodePng(SolidImage(4, 4, 0), std::nullopt));
  }
  Sandbox box_;
};

TEST_F(ImagesConsole, JpegConversionsAndNames) {
  // In the second case noise.bmp is overwritten from the quality-30 JPEG, and the JPEG is then
  // made again at 286. Because 286 − 256 = 30, the later rerun at 30 must give the same bytes.
  box_.RunCases({
      {"bmptojpg writes photo.jpg; a name without extension gets one, a dot in a folder is not one",
       {Call("bmptojpg", R"("photo.bmp")"), Call("bmptojpg", R"("dir.v1\name")")},
       {Done("bmptojpg"), Done("bmptojpg")}},
      {"bmptojpg_adv uses the low byte of the quality: 286 is 30",
       {Call("bmptojpg_adv", R"("noise.bmp","30")"), Call("jpgtobmp", R"("noise.jpg")"),
        Call("bmptojpg_adv", R"("noise.bmp","286")")},
       {Done("bmptojpg_adv"), Done("jpgtobmp"), Done("bmptojpg_adv")}},
      {"getjpgsize reads width and height",
       {Call("getjpgsize", R"("big.jpg",w,h)")},
       {Set("w", "640"), Set("h", "480"), Done("getjpgsize")}},
  });
  // The JPEG sits next to photo.bmp, with red still left of the middle and white right of it.
  const Image jpeg = DecodeJpeg(Bytes(box_.Work() / "photo.jpg"));
  ASSERT_EQ(jpeg.width, 40);
  EXPECT_TRUE(Near(jpeg.Rgb(5, 10), 0xFF0000));
  EXPECT_TRUE(Near(jpeg.Rgb(35, 10), 0xFFFFFF));
  // The extension is added to the file name, and the dot in the folder name is left alone.
  EXPECT_TRUE(fs::exists(box_.Work() / "dir.v1/name.jpg"));
  // The BMP made from the quality-30 JPEG is 24 bits per pixel and must be worse than 90's.
  EXPECT_EQ(BmpBits(box_.Work() / "noise.bmp"), 24);
  const auto q30 = Bytes(box_.Work() / "noise.jpg");
  box_.Run({Call("bmptojpg", R"("noise.bmp")")});
  // The default quality gives a larger file than 30 from the same bitmap.
  EXPECT_LT(q30.size(), Bytes(box_.Work() / "noise.jpg").size());
  box_.Run({Call("bmptojpg_adv", R"("noise.bmp","30")")});
  EXPECT_EQ(q30, Bytes(box_.Work() / "noise.jpg"));
}

TEST_F(ImagesConsole, JpegToBmpAndResize) {
  // The arguments are source, width, height, output and a filter number; 20px is read as 20, and
  // the output is a bitmap whatever its extension.
  box_.RunCases({
      {"jpgtobmp writes a 24-bit picture.bmp", {Call("jpgtobmp", R"("pic.JPG")")}, {Done("jpgtobmp")}},
      {"setjpgsize: lenient sizes, a 32-bit BMP although the name ends in .jpg",
       {Call("setjpgsize", R"("pic.JPG","20px","15","small.jpg","1")"),
        Call("setjpgsize", R"("pic.JPG","80","60","box.bmp","2")"),
        Call("setjpgsize", R"("pic.JPG","10","10","cos.bmp","3")"),
        Call("setjpgsize", R"("pic.JPG","3","2","none.bmp","7")"),
        Call("setjpgsize", R"("pic.JPG","0","5","empty.bmp","1")")},
       {Done("setjpgsize"), Done("setjpgsize"), Done("setjpgsize"), Done("setjpgsize"), Done("setjpgsize")}},
  });
  const Image bmp = ReadBmpFile((box_.Work() / "pic.bmp").string());
  EXPECT_EQ(BmpBits(box_.Work() / "pic.bmp"), 24);
  EXPECT_TRUE(Near(bmp.Rgb(2, 2), 0xFF0000));
  struct Expect {
    const char* file;
    int width, height;
  };
  // Each filter keeps the red top-left corner and the white bottom-right corner.
  for (const Expect& e : {Expect{"small.jpg", 20, 15}, Expect{"box.bmp", 80, 60}, Expect{"cos.bmp", 10, 10}}) {
    SCOPED_TRACE(e.file);
    EXPECT_EQ(BmpBits(box_.Work() / e.file), 32);
    const Image resized = ReadBmpFile((box_.Work() / e.file).string());
    ASSERT_EQ(resized.width, e.width);
    ASSERT_EQ(resized.height, e.height);
    EXPECT_TRUE(Near(resized.Rgb(0, 0), 0xFF0000));
    EXPECT_TRUE(Near(resized.Rgb(e.width - 1, e.height - 1), 0xFFFFFF));
  }
  const Image none = ReadBmpFile((box_.Work() / "none.bmp").string());
  EXPECT_EQ(none.width, 3);
  // Filter 7 still gives the requested width, but the pixel checked is black rather than red or
  // white.
  EXPECT_EQ(none.Rgb(1, 1), 0u);
  // A zero width gives an empty bitmap rather than an error.
  EXPECT_EQ(ReadBmpFile((box_.Work() / "empty.bmp").string()).PixelCount(), 0u);
}

TEST_F(ImagesConsole, BmpToPngDepthAndTransparency) {
  // The third argument chooses the depth and the fourth the transparent colour; both words match
  // only exactly, so TRUE and White are not recognised.
  box_.RunCases({{"bmptopng with each depth and colour word",
                  {Call("bmptopng", R"("photo.bmp","pal.png","true","white")"),
                   Call("bmptopng", R"("photo.bmp","plain.png","true","")"),
                   Call("bmptopng", R"("photo.bmp","exact.png","TRUE","White")"),
                   Call("bmptopng", R"("indexed.bmp","kept.png","24","fuchsia")"),
                   Call("bmptopng", R"("indexed.bmp","rgb.png","false","black")")},
                  {Done("bmptopng"), Done("bmptopng"), Done("bmptopng"), Done("bmptopng"), Done("bmptopng")}}});
  const PngPicture pal = DecodePng(Bytes(box_.Work() / "pal.png"));
  EXPECT_EQ(pal.colourType, 3);  // palette
  // The photo holds only red and white, so its palette has two entries.
  ASSERT_EQ(pal.palette.size(), 2u);
  EXPECT_EQ(pal.image.Rgb(30, 3), 0xFFFFFFu);
  EXPECT_EQ(pal.image.bgra[4 * 30 + 3], 0) << "white is transparent";
  EXPECT_EQ(pal.image.bgra[3], 0xFF) << "red stays opaque";

  const PngPicture plain = DecodePng(Bytes(box_.Work() / "plain.png"));
  EXPECT_EQ(plain.colourType, 3);
  EXPECT_TRUE(plain.paletteAlpha.empty());

  const PngPicture exact = DecodePng(Bytes(box_.Work() / "exact.png"));
  EXPECT_EQ(exact.colourType, 2) << "TRUE is not true: the 24-bit format stays";
  EXPECT_FALSE(exact.colourKey.has_value()) << "White is not white";
  EXPECT_EQ(exact.image.Rgb(0, 0), 0xFF0000u);

  // An 8-bit bitmap stays indexed even when 24 is asked for; pixel 2 is fuchsia and becomes
  // transparent.
  const PngPicture kept = DecodePng(Bytes(box_.Work() / "kept.png"));
  EXPECT_EQ(kept.colourType, 3) << "an 8-bit bitmap stays indexed";
  EXPECT_EQ(kept.bitDepth, 8);
  EXPECT_EQ(kept.image.Rgb(2, 0), 0xFF00FFu);
  EXPECT_EQ(kept.image.bgra[4 * 2 + 3], 0);

  // With false an indexed source becomes true colour, and black becomes the colour key, so pixel
  // 1, which is black, is clear.
  const PngPicture rgb = DecodePng(Bytes(box_.Work() / "rgb.png"));
  EXPECT_EQ(rgb.colourType, 2);
  ASSERT_TRUE(rgb.colourKey.has_value()) << "a true-colour tRNS is a colour key";
  EXPECT_EQ(*rgb.colourKey, 0x000000u);
  EXPECT_EQ(rgb.image.bgra[4 * 1 + 3], 0) << "the black pixel is transparent";
  EXPECT_EQ(rgb.image.bgra[3], 0xFF);
}

TEST_F(ImagesConsole, ImageMovie) {
  Save(box_.Work() / "a.jpg.d/pic.jpg", Bytes(box_.Work() / "pic.JPG"));
  Save(box_.Work() / "photo.jpeg", Bytes(box_.Work() / "pic.JPG"));
  Save(box_.Work() / "clip.swf", Bytes(box_.Work() / "pic.JPG"));
  const auto original = Bytes(box_.Work() / "clip.swf");
  // Only the file name's last extension is replaced; clip.swf holds JPEG bytes and becomes
  // clip.swf.swf, so the source is not overwritten.
  box_.RunCases({{"jpgtoswf replaces the file name's extension and never overwrites the source",
                  {Call("jpgtoswf", R"("pic.JPG")"), Call("jpgtoswf", R"("a.jpg.d\pic.jpg")"),
                   Call("jpgtoswf", R"("photo.jpeg")"), Call("jpgtoswf", R"("clip.swf")")},
                  {Done("jpgtoswf"), Done("jpgtoswf"), Done("jpgtoswf"), Done("jpgtoswf")}}});
  for (const char* name : {"pic.swf", "a.jpg.d/pic.swf", "photo.swf", "clip.swf.swf"}) {
    SCOPED_TRACE(name);
    swf::SwfHeader header;
    std::string error;
    ASSERT_TRUE(swf::ReadSwfHeader(Bytes(box_.Work() / name), &header, &error)) << error;
    // The movie's size is the picture's, 40 by 30.
    EXPECT_EQ(header.width, 40u);
    EXPECT_EQ(header.height, 30u);
  }
  EXPECT_EQ(Bytes(box_.Work() / "clip.swf"), original);
}

TEST_F(ImagesConsole, Errors) {
  // A folder named blocked.jpg stops bmptojpg from creating its output.
  fs::create_directories(box_.Work() / "blocked.jpg");
  Save(box_.Work() / "blocked.bmp", Bytes(box_.Work() / "photo.bmp"));
  // 1700 pixels is wider than the largest movie size allowed.
  Save(box_.Work() / "huge.jpg", EncodeJpeg(SolidImage(1700, 8, 0), 50));
  // Each error is followed by Done, so a failed command still finishes. Formats are judged by
  // content, not name. The quality must be a plain integer, unlike the wrapped 286 accepted
  // earlier.
  box_.RunCases({
      {"a missing source",
       {Call("bmptojpg", R"("nope\x.bmp")"), Call("getjpgsize", R"("gone.jpg",w,h)")},
       {Error("bmptojpg", R"("nope\x.bmp")", Lux(R"(Cannot open file nope\x.bmp)")), Done("bmptojpg"),
        Error("getjpgsize", R"("gone.jpg",w,h)", Lux("Cannot open file gone.jpg")), Done("getjpgsize")}},
      {"formats are checked by content: a PNG named .jpg, a JPEG named .bmp",
       {Call("getjpgsize", R"("fake.jpg",w,h)"), Call("jpgtoswf", R"("fake.jpg")"),
        Call("bmptopng", R"("pic.JPG","x.png","true","")")},
       {Error("getjpgsize", R"("fake.jpg",w,h)", Lux("JPEG image is not valid")), Done("getjpgsize"),
        Error("jpgtoswf", R"("fake.jpg")", Lux("JPEG image is not valid")), Done("jpgtoswf"),
        Error("bmptopng", R"("pic.JPG","x.png","true","")", Lux("Bitmap image is not valid")), Done("bmptopng")}},
      {"an output that cannot be created",
       {Call("bmptojpg", R"("blocked.bmp")"), Call("setjpgsize", R"("pic.JPG","4","4","no\dir.bmp","1")")},
       {Error("bmptojpg", R"("blocked.bmp")", Lux("Cannot create file blocked.jpg")), Done("bmptojpg"),
        Error("setjpgsize", R"("pic.JPG","4","4","no\dir.bmp","1")", Lux(R"(Cannot create file no\dir.bmp)")),
        Done("setjpgsize")}},
      {"the quality is strict; sizes too large are refused",
       {Call("bmptojpg_adv", R"("photo.bmp","high")"), Call("setjpgsize", R"("pic.JPG","100000","100000","b.bmp","1")"),
        Call("jpgtoswf", R"("huge.jpg")")},
       {Error("bmptojpg_adv", R"("photo.bmp","high")", Lux("'high' is not a valid integer value")),
        Done("bmptojpg_adv"),
        Error("setjpgsize", R"("pic.JPG","100000","100000","b.bmp","1")",
              Lux("A picture of 100000 x 100000 pixels is too large")),
        Done("setjpgsize"),
        Error("jpgtoswf", R"("huge.jpg")",
              Lux("A picture of 1700 x 8 pixels does not fit a movie; the largest is 1638 x 1638 pixels")),
        Done("jpgtoswf")}},
  });
  // A refused conversion leaves no partial movie behind.
  EXPECT_FALSE(fs::exists(box_.Work() / "huge.swf"));
}

TEST_F(ImagesConsole, CapturesInTheConsoleAreBlack) {
  // The arguments are x, y, width, height and file. An offset far off screen still saves the
  // requested size, a zero width saves an empty bitmap, and a negative size fails without writing
  // a file.
  box_.RunCases(
      {{"savebmp and savebmp_alt: zero sizes save an empty bitmap, negative sizes fail",
        {Call("savebmp", R"("0","0","4","3","shot.bmp")"), Call("savebmp_alt", R"("-50","9000","2","2","alt.bmp")"),
         Call("savebmp", R"("0","0","0","10","empty.bmp")"), Call("savebmp", R"("0","0","-1","10","neg.bmp")")},
        {Done("savebmp"), Done("savebmp_alt"), Done("savebmp"),
         Error("savebmp", R"("0","0","-1","10","neg.bmp")", Lux("A capture cannot have a negative size (-1 x 10)")),
         Done("savebmp")}}});
  const Image shot = ReadBmpFile((box_.Work() / "shot.bmp").string());
  // Captures are saved at 32 bits, and every pixel of a capture in the console is black.
  EXPECT_EQ(BmpBits(box_.Work() / "shot.bmp"), 32);
  EXPECT_EQ(shot.width, 4);
  EXPECT_EQ(shot.Rgb(3, 2), 0u);
  EXPECT_EQ(ReadBmpFile((box_.Work() / "alt.bmp").string()).width, 2);
  EXPECT_EQ(ReadBmpFile((box_.Work() / "empty.bmp").string()).PixelCount(), 0u);
  EXPECT_FALSE(fs::exists(box_.Work() / "neg.bmp"));
}

}  // namespace
}  // namespace lf::system::images
