/*
 * Builds a small SWF movie in one process-wide slot. Begin clears it; SetBackground, AddPicture,
 * Place and ShowFrames append tags in call order; Serialize or Write turns the collected tags into
 * a version 4 movie. Character ids come from a counter outside the slot, so Begin and End do not
 * restart it; only a successful Write and ResetForTesting set it back to 0. WriteImageMovie and
 * ImageMovie run the whole sequence for one JPEG shown at its own size on a white background for
 * one frame.
 */
#include "swf/image_movie.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "swf/jpeg_size.h"
#include "swf/tags.h"

namespace lf::swf::image_movie {
namespace {

// Holds the tags in the order they were added and the number of ShowFrame tags among them, which
// becomes the header's frame count.
struct Slot {
  std::vector<Tag> tags;
  int frameCount = 0;
};

Slot& TheSlot() {
  static Slot slot;
  return slot;
}

uint16_t g_lastCharacterId = 0;

uint16_t NextCharacterId() {
  ++g_lastCharacterId;
  // 0 means "no character" and 0xFFFF is the missing-bitmap fill; neither may name a character.
  if (g_lastCharacterId == 0 || g_lastCharacterId == 0xFFFF) g_lastCharacterId = 1;
  return g_lastCharacterId;
}

// Bitmap fill matrices scale by 20, so one bitmap pixel covers one pixel of 20 twips.
constexpr int32_t kScale20 = 20 * 65536;  // 20.0 in 16.16 fixed point

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

bool InRange(int value) { return value >= 0 && value <= kMaxSide; }

void WriteClippedBitmapFill(BitWriter& w, uint16_t bitmapId, int32_t translateX, int32_t translateY) {
  // Fill type 0x41 is a clipped bitmap fill; the bitmap id and its matrix follow it.
  w.WriteU8(0x41);
  w.WriteU16(bitmapId);
  Matrix m = Matrix::Translation(translateX, translateY);
  m.hasScale = true;
  m.scaleX = kScale20;
  m.scaleY = kScale20;
  WriteMatrix(w, m);
}

void WriteStraightEdge(BitWriter& w, bool vertical, int32_t delta) {
  // For a delta of -2000 (100 pixels), SignedBitCount gives 12, stored as 10 in the 4-bit field.
  int bits = SignedBitCount(delta);
  if (bits < 2) bits = 2;  // the field stores bits - 2
  w.WriteBit(true);        // edge record
  w.WriteBit(true);        // straight
  w.WriteUnsigned(static_cast<uint32_t>(bits - 2), 4);
  w.WriteBit(false);  // not a general line
  w.WriteBit(vertical);
  w.WriteSigned(delta, bits);
}

// A rectangle filled with the bitmap, traced from its bottom right corner, without outline.
std::vector<uint8_t> PictureShapeBody(uint16_t shapeId, uint16_t bitmapId, int x, int y, int width, int height) {
  const int32_t left = x * kTwipsPerPixel, top = y * kTwipsPerPixel;
  const int32_t right = (x + width) * kTwipsPerPixel, bottom = (y + height) * kTwipsPerPixel;
  const int32_t w20 = width * kTwipsPerPixel, h20 = height * kTwipsPerPixel;
  BitWriter w;
  w.WriteU16(shapeId);
  WriteRect(w, Rect{left, right, top, bottom});
  // There are two fill styles: the first points at id 0xFFFF and no edge here selects it; the
  // second is the picture placed at the rectangle's top left.
  w.WriteU8(2);
  WriteClippedBitmapFill(w, 0xFFFF, 0, 0);
  WriteClippedBitmapFill(w, bitmapId, left, top);
  w.WriteU8(0);           // no line styles
  w.WriteUnsigned(2, 4);  // fill index bits
  w.WriteUnsigned(0, 4);  // line index bits
  w.WriteBit(false);      // style change record
  w.WriteBit(false);      // new styles
  w.WriteBit(true);       // line style
  w.WriteBit(true);       // fill style 1
  w.WriteBit(false);      // fill style 0
  w.WriteBit(true);       // move to
  int moveBits = SignedBitCount({right, bottom});
  w.WriteUnsigned(static_cast<uint32_t>(moveBits), 5);
  w.WriteSigned(right, moveBits);
  w.WriteSigned(bottom, moveBits);
  // Two bits hold index 2, selecting the picture fill for the edges that follow.
  w.WriteUnsigned(2, 2);  // fill style 1: the picture
  // The four edges run left, up, right and down, closing the rectangle back at its bottom right
  // corner.
  WriteStraightEdge(w, false, -w20);
  WriteStraightEdge(w, true, -h20);
  WriteStraightEdge(w, false, w20);
  WriteStraightEdge(w, true, h20);
  w.WriteUnsigned(0, 6);  // end of shape
  return w.Take();
}

}  // namespace

void Begin() { TheSlot() = Slot{}; }

void End() { TheSlot() = Slot{}; }

void SetBackground(uint32_t colour) {
  BitWriter w;
  WriteRgb(w, colour);
  TheSlot().tags.push_back(Tag{kTagSetBackgroundColor, w.Take()});
}

uint16_t AddPicture(const std::string& jpegPath, int x, int y, int width, int height) {
  // Returns 0 for any coordinate outside 0 to kMaxSide or a file that cannot be read; no tag is
  // added and no id is used in that case.
  if (!InRange(x) || !InRange(y) || !InRange(width) || !InRange(height)) return 0;
  std::ifstream in(jpegPath, std::ios::binary);
  if (!in) return 0;
  std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return 0;

  uint16_t bitmapId = NextCharacterId();
  Tag bits{kTagDefineBitsJpeg2, {}, true};
  bits.body.reserve(jpeg.size() + 8);
  AppendU16(bits.body, bitmapId);
  // The body is the bitmap id, an end marker FF D9 and a start marker FF D8, the file's bytes, and
  // a closing FF D9.
  bits.body.insert(bits.body.end(), {0xFF, 0xD9, 0xFF, 0xD8});
  bits.body.insert(bits.body.end(), jpeg.begin(), jpeg.end());
  bits.body.insert(bits.body.end(), {0xFF, 0xD9});
  TheSlot().tags.push_back(std::move(bits));

  uint16_t shapeId = NextCharacterId();
  TheSlot().tags.push_back(Tag{kTagDefineShape, PictureShapeBody(shapeId, bitmapId, x, y, width, height)});
  return shapeId;
}

void Place(uint16_t characterId, uint16_t depth) {
  BitWriter w;
  // Flag 0x02 carries a character to place at the depth; with id 0, only flag 0x01 is set and no
  // id is written.
  w.WriteU8(characterId != 0 ? 0x02 : 0x01);
  w.WriteU16(depth);
  if (characterId != 0) w.WriteU16(characterId);
  TheSlot().tags.push_back(Tag{kTagPlaceObject2, w.Take()});
}

void ShowFrames(int count) {
  for (int i = 0; i < count; ++i) {
    TheSlot().tags.push_back(Tag{kTagShowFrame, {}});
    ++TheSlot().frameCount;
  }
}

std::vector<uint8_t> Serialize(int width, int height, int frameRate, std::string* error) {
  if (!InRange(width) || !InRange(height)) {
    Fail(error, "a " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixel picture does not fit a movie; the largest is " + std::to_string(kMaxSide) + " x " +
                    std::to_string(kMaxSide) + " pixels");
    return {};
  }
  if (frameRate < 0 || frameRate > 255) {
    Fail(error, "frame rate " + std::to_string(frameRate) + " is outside 0 to 255");
    return {};
  }
  const Slot& slot = TheSlot();
  if (slot.frameCount > 0xFFFF) {
    Fail(error, "too many frames");
    return {};
  }
  MovieHeader header;
  header.version = 4;
  header.frame = Rect{0, width * kTwipsPerPixel, 0, height * kTwipsPerPixel};
  header.frameRectBits = 16;
  // Whole frames per second go into the high byte of the 8.8 field: 10 becomes 2560.
  header.frameRate = static_cast<uint16_t>(frameRate << 8);
  header.frameCount = static_cast<uint16_t>(slot.frameCount);
  return SerializeMovie(header, slot.tags);
}

bool Write(const std::string& outPath, int width, int height, int frameRate, std::string* error) {
  std::vector<uint8_t> bytes = Serialize(width, height, frameRate, error);
  // An empty vector, which each failed check in Serialize returns, ends the write here.
  if (bytes.empty()) return false;
  std::FILE* f = std::fopen(outPath.c_str(), "wb");
  if (!f) return Fail(error, "Cannot create file " + outPath);
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::remove(outPath.c_str());
    return Fail(error, "Cannot write file " + outPath);
  }
  // Ids restart from 1 for the next movie only after a successful write.
  g_lastCharacterId = 0;
  return true;
}

uint16_t LastCharacterId() { return g_lastCharacterId; }

void ResetForTesting() {
  End();
  g_lastCharacterId = 0;
}

}  // namespace lf::swf::image_movie

namespace lf::swf {

namespace {

// Builds the picture movie in the slot; false with a message in *error.
bool BuildImageMovie(const std::string& jpegPath, JpegSize& size, std::string* error) {
  // The picture's size is read first, so an oversized JPEG is refused before the slot is touched.
  if (!ReadJpegSizeFromFile(jpegPath, &size, error)) return false;
  if (size.width > image_movie::kMaxSide || size.height > image_movie::kMaxSide) {
    if (error) {
      *error = jpegPath + ": a " + std::to_string(size.width) + " x " + std::to_string(size.height) +
               " pixel picture does not fit a movie; the largest is " + std::to_string(image_movie::kMaxSide) + " x " +
               std::to_string(image_movie::kMaxSide) + " pixels";
    }
    return false;
  }
  image_movie::Begin();
  image_movie::SetBackground(ColourFromRgb(255, 255, 255));
  uint16_t shape = image_movie::AddPicture(jpegPath, 0, 0, size.width, size.height);
  if (shape == 0) {
    image_movie::End();
    if (error) *error = "Cannot open file " + jpegPath;
    return false;
  }
  image_movie::Place(shape, 1);
  image_movie::ShowFrames(1);
  return true;
}

}  // namespace

bool WriteImageMovie(const std::string& jpegPath, const std::string& outPath, std::string* error) {
  JpegSize size;
  if (!BuildImageMovie(jpegPath, size, error)) return false;
  // Uses ten frames per second; the slot is cleared whether or not the write succeeded.
  bool written = image_movie::Write(outPath, size.width, size.height, 10, error);
  image_movie::End();
  return written;
}

std::vector<uint8_t> ImageMovie(const std::string& jpegPath, std::string* error) {
  JpegSize size;
  if (!BuildImageMovie(jpegPath, size, error)) return {};
  std::vector<uint8_t> bytes = image_movie::Serialize(size.width, size.height, 10, error);
  image_movie::End();
  return bytes;
}

}  // namespace lf::swf
