/*
 * Encodes SWF records and assembles whole movie files. The record writers (RECT, MATRIX, RGB/RGBA)
 * go through a BitWriter and align to the byte around bit-packed records, while tag headers and
 * tags are appended straight to a byte vector. SerializeMovie writes the fixed header with a zero
 * length, appends every tag and the End tag, then patches the real length at offset 4 before
 * optionally passing the bytes to CompressMovie.
 */
#include "swf/tags.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace lf::swf {

void WriteRect(BitWriter& out, const Rect& rect, int fixedBits) {
  // A positive fixedBits forces that width; otherwise SignedBitCount picks one width for all four
  // fields together, because RECT shares a single 5-bit width field.
  int bits = fixedBits > 0 ? fixedBits : SignedBitCount({rect.xmin, rect.xmax, rect.ymin, rect.ymax});
  out.Align();
  out.WriteUnsigned(static_cast<uint32_t>(bits), 5);
  out.WriteSigned(rect.xmin, bits);
  out.WriteSigned(rect.xmax, bits);
  out.WriteSigned(rect.ymin, bits);
  out.WriteSigned(rect.ymax, bits);
  out.Align();
}

Matrix Matrix::Translation(int32_t x, int32_t y) {
  Matrix m;
  m.translateX = x;
  m.translateY = y;
  return m;
}

namespace {
// A MATRIX field pair: their shared bit count in 5 bits, then both values.
void WriteSignedPair(BitWriter& out, int32_t a, int32_t b) {
  const int bits = SignedBitCount({a, b});
  out.WriteUnsigned(static_cast<uint32_t>(bits), 5);
  out.WriteSigned(a, bits);
  out.WriteSigned(b, bits);
}
}  // namespace

void WriteMatrix(BitWriter& out, const Matrix& m) {
  out.Align();
  // Each optional pair follows its presence bit; the translation pair has no flag and is always
  // written, even when both values are zero.
  out.WriteBit(m.hasScale);
  if (m.hasScale) WriteSignedPair(out, m.scaleX, m.scaleY);
  out.WriteBit(m.hasRotate);
  if (m.hasRotate) WriteSignedPair(out, m.rotateSkew0, m.rotateSkew1);
  WriteSignedPair(out, m.translateX, m.translateY);
  out.Align();
}

void WriteRgb(BitWriter& out, uint32_t colour) {
  // Low byte first, so 0x00332211 writes 0x11, 0x22, 0x33 as red, green, blue.
  out.WriteU8(static_cast<uint8_t>(colour & 0xFF));
  out.WriteU8(static_cast<uint8_t>((colour >> 8) & 0xFF));
  out.WriteU8(static_cast<uint8_t>((colour >> 16) & 0xFF));
}

void WriteRgba(BitWriter& out, uint32_t colour, uint8_t alpha) {
  WriteRgb(out, colour);
  out.WriteU8(alpha);
}

uint32_t ColourFromRgb(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) | (static_cast<uint32_t>(blue) << 16);
}

void AppendTagHeader(std::vector<uint8_t>& out, uint16_t code, uint32_t length, bool forceLong) {
  // A short length of 63 marks the long form, so only lengths up to 62 fit; code 1 with length 0
  // gives the word 0x0040.
  if (length <= 62 && !forceLong) {
    AppendU16(out, static_cast<uint16_t>((code << 6) | length));
  } else {
    AppendU16(out, static_cast<uint16_t>((code << 6) | 63));
    AppendU32(out, length);
  }
}

void AppendTag(std::vector<uint8_t>& out, const Tag& tag) {
  AppendTagHeader(out, tag.code, static_cast<uint32_t>(tag.body.size()), tag.forceLongHeader);
  out.insert(out.end(), tag.body.begin(), tag.body.end());
}

uint16_t FrameRateFixed(double framesPerSecond) {
  // The negated test also sends NaN and negative rates to 0; 12 fps gives 3072 (0x0C00), while 300
  // fps gives 76800 and is clamped to 65535.
  if (!(framesPerSecond > 0)) return 0;
  double fixed = std::round(framesPerSecond * 256.0);
  return fixed >= 65535.0 ? 65535 : static_cast<uint16_t>(fixed);
}

std::vector<uint8_t> SerializeMovie(const MovieHeader& header, const std::vector<Tag>& tags, Compression compression) {
  BitWriter w;
  w.WriteBytes(reinterpret_cast<const uint8_t*>("FWS"), 3);
  w.WriteU8(header.version);
  w.WriteU32(0);  // file length, filled in below
  WriteRect(w, header.frame, header.frameRectBits);
  w.WriteU16(header.frameRate);
  w.WriteU16(header.frameCount);
  std::vector<uint8_t> out = w.Take();
  for (const Tag& tag : tags) AppendTag(out, tag);
  AppendTagHeader(out, kTagEnd, 0);
  // The length covers the whole uncompressed file including its 8 header bytes; CompressMovie
  // copies those bytes unchanged, so a compressed file keeps the uncompressed size here.
  PutU32(out, 4, static_cast<uint32_t>(out.size()));
  return compression == Compression::kZlib ? CompressMovie(out) : out;
}

std::vector<uint8_t> CompressMovie(const std::vector<uint8_t>& uncompressed) {
  // Input shorter than the 8-byte header is returned unchanged, and so is the uncompressed movie
  // when compress2 fails.
  if (uncompressed.size() < 8) return uncompressed;
  uLongf bound = compressBound(static_cast<uLong>(uncompressed.size() - 8));
  std::vector<uint8_t> out(8 + bound);
  std::copy(uncompressed.begin(), uncompressed.begin() + 8, out.begin());
  out[0] = 'C';
  uLongf written = bound;
  if (compress2(out.data() + 8, &written, uncompressed.data() + 8, static_cast<uLong>(uncompressed.size() - 8),
                Z_BEST_COMPRESSION) != Z_OK) {
    return uncompressed;
  }
  out.resize(8 + written);
  return out;
}

}  // namespace lf::swf
