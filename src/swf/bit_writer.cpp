/*
 * Packs SWF bit fields most significant bit first into a growing byte vector, and writes
 * little-endian integers and zero-terminated strings. Every byte-level write first drops back to a
 * byte boundary, so bit fields and whole bytes can be mixed in any order.
 */
#include "swf/bit_writer.h"

namespace lf::swf {

// Shifts right until nothing is left; for example 5 (binary 101) takes 3 bits.
int UnsignedBitCount(uint32_t value) {
  int bits = 0;
  while (value) {
    ++bits;
    value >>= 1;
  }
  return bits;
}

int SignedBitCount(int32_t value) {
  // The magnitude of INT32_MIN does not fit an int32; widen first.
  int64_t wide = value;
  // For INT32_MIN the negated 64-bit value is 2^31, which still fits a uint32, giving 33 bits.
  uint32_t magnitude = static_cast<uint32_t>(wide < 0 ? -wide : wide);
  return UnsignedBitCount(magnitude) + 1;
}

int SignedBitCount(std::initializer_list<int32_t> values) {
  // Starts at 1, so an empty list yields 1 bit.
  int bits = 1;
  for (int32_t v : values) {
    int need = SignedBitCount(v);
    if (need > bits) bits = need;
  }
  return bits;
}

void BitWriter::WriteUnsigned(uint32_t value, int bits) {
  for (int i = bits - 1; i >= 0; --i) {
    // A fresh zero byte is started whenever the previous one is full; Align relies on those unset
    // bits being the padding.
    if (bitPos_ == 0) bytes_.push_back(0);
    if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80u >> bitPos_);
    bitPos_ = (bitPos_ + 1) & 7;
  }
}

void BitWriter::WriteSigned(int32_t value, int bits) {
  // Two's complement truncated to the field width.
  WriteUnsigned(static_cast<uint32_t>(value), bits);
}

void BitWriter::Align() { bitPos_ = 0; }

void BitWriter::WriteU8(uint8_t value) {
  Align();
  bytes_.push_back(value);
}

void BitWriter::WriteU16(uint16_t value) {
  Align();
  AppendU16(bytes_, value);
}

void BitWriter::WriteU32(uint32_t value) {
  Align();
  AppendU32(bytes_, value);
}

void BitWriter::WriteBytes(const uint8_t* data, size_t size) {
  Align();
  bytes_.insert(bytes_.end(), data, data + size);
}

void BitWriter::WriteString(std::string_view text) {
  Align();
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  bytes_.push_back(0);
}

std::vector<uint8_t> BitWriter::Take() {
  Align();
  std::vector<uint8_t> out;
  out.swap(bytes_);
  return out;
}

void AppendU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

void PutU32(std::vector<uint8_t>& out, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

}  // namespace lf::swf
