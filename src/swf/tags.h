#pragma once
// SWF records (RECT, MATRIX, colours), tag headers and whole-movie serialisation.
#include <cstdint>
#include <vector>

#include "swf/bit_writer.h"

namespace lf::swf {

constexpr int kTwipsPerPixel = 20;

enum TagCode : uint16_t {
  kTagEnd = 0,
  kTagShowFrame = 1,
  kTagDefineShape = 2,
  kTagSetBackgroundColor = 9,
  kTagDoAction = 12,
  kTagDefineBitsJpeg2 = 21,
  kTagProtect = 24,
  kTagPlaceObject2 = 26,
  kTagDefineEditText = 37,
  kTagDefineSprite = 39,
  kTagProductInfo = 41,
  kTagFrameLabel = 43,
  kTagDefineFont2 = 48,
  kTagEnableDebugger = 58,
  kTagDoInitAction = 59,
  kTagDebugId = 63,
  kTagEnableDebugger2 = 64,
  kTagScriptLimits = 65,
  kTagFileAttributes = 69,
  kTagMetadata = 77,
  kTagDoAbc = 82,
  kTagDefineSceneAndFrameLabelData = 86,
};

// Bit of the FileAttributes flags that marks an ActionScript 3 movie.
constexpr uint32_t kFileAttributesActionScript3 = 0x08;

// A rectangle in twips.
struct Rect {
  int32_t xmin = 0;
  int32_t xmax = 0;
  int32_t ymin = 0;
  int32_t ymax = 0;
};

// Writes a RECT: 5-bit field width, the four fields, padding to the byte.
// fixedBits 0 chooses the smallest signed width that holds every field.
void WriteRect(BitWriter& out, const Rect& rect, int fixedBits = 0);

// A MATRIX; scale and rotate-skew are 16.16 fixed point, translation in twips.
struct Matrix {
  bool hasScale = false;
  int32_t scaleX = 0;
  int32_t scaleY = 0;
  bool hasRotate = false;
  int32_t rotateSkew0 = 0;
  int32_t rotateSkew1 = 0;
  int32_t translateX = 0;
  int32_t translateY = 0;

  static Matrix Translation(int32_t x, int32_t y);
};

void WriteMatrix(BitWriter& out, const Matrix& matrix);

// Colour values hold red in the low byte, then green, then blue (and alpha for RGBA).
void WriteRgb(BitWriter& out, uint32_t colour);
void WriteRgba(BitWriter& out, uint32_t colour, uint8_t alpha);
uint32_t ColourFromRgb(uint8_t red, uint8_t green, uint8_t blue);

// Short header (code*64 + length) for bodies up to 62 bytes, else the long form.
void AppendTagHeader(std::vector<uint8_t>& out, uint16_t code, uint32_t length, bool forceLong = false);

struct Tag {
  uint16_t code = kTagEnd;
  std::vector<uint8_t> body;
  bool forceLongHeader = false;
};

void AppendTag(std::vector<uint8_t>& out, const Tag& tag);

struct MovieHeader {
  uint8_t version = 8;
  Rect frame;
  int frameRectBits = 0;        // 0: smallest that fits
  uint16_t frameRate = 0x0C00;  // 8.8 fixed point
  uint16_t frameCount = 1;
};

// 8.8 fixed-point frame rate, rounded and clamped to the field.
uint16_t FrameRateFixed(double framesPerSecond);

enum class Compression { kNone, kZlib };

// The complete file: header, every tag in order and the End tag. With kZlib everything after the
// first 8 bytes is deflated (signature CWS); the length field always holds the uncompressed size.
std::vector<uint8_t> SerializeMovie(const MovieHeader& header, const std::vector<Tag>& tags,
                                    Compression compression = Compression::kNone);

// Deflates everything after the 8-byte file header and changes the signature to CWS.
std::vector<uint8_t> CompressMovie(const std::vector<uint8_t>& uncompressed);

}  // namespace lf::swf
