#pragma once
// Bit-level and little-endian byte writing for SWF structures.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace lf::swf {

// Number of bits an unsigned field needs: the bit length of the value (0 takes 0 bits).
int UnsignedBitCount(uint32_t value);
// Number of bits a signed field needs: bit length of the magnitude plus a sign bit (0 takes 1 bit).
int SignedBitCount(int32_t value);
// The signed bit count wide enough for every value given.
int SignedBitCount(std::initializer_list<int32_t> values);

// Appends bit fields most significant bit first; byte-level writes align first.
class BitWriter {
 public:
  void WriteUnsigned(uint32_t value, int bits);
  void WriteSigned(int32_t value, int bits);
  void WriteBit(bool bit) { WriteUnsigned(bit ? 1 : 0, 1); }
  // Pads with zero bits to the next byte boundary.
  void Align();

  void WriteU8(uint8_t value);
  void WriteU16(uint16_t value);
  void WriteS16(int16_t value) { WriteU16(static_cast<uint16_t>(value)); }
  void WriteU32(uint32_t value);
  void WriteBytes(const uint8_t* data, size_t size);
  void WriteBytes(const std::vector<uint8_t>& data) { WriteBytes(data.data(), data.size()); }
  // The text's bytes followed by a terminating 0.
  void WriteString(std::string_view text);

  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Aligns and hands over the bytes; the writer is empty afterwards.
  std::vector<uint8_t> Take();

 private:
  std::vector<uint8_t> bytes_;
  int bitPos_ = 0;  // bits already used in the last byte; 0 means aligned
};

// Little-endian helpers for plain byte vectors.
void AppendU16(std::vector<uint8_t>& out, uint16_t value);
void AppendU32(std::vector<uint8_t>& out, uint32_t value);
void PutU32(std::vector<uint8_t>& out, size_t offset, uint32_t value);

}  // namespace lf::swf
