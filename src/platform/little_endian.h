#pragma once
// Little-endian integers in byte strings, for the resource block and the runtime bundle.
#include <cstdint>
#include <string>
#include <string_view>

namespace lf::platform {

template <typename T>
void PutLittleEndian(std::string& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF));
}

// Reads sizeof(T) bytes at `pos`; the caller has checked that they exist.
template <typename T>
T GetLittleEndian(std::string_view bytes, size_t pos) {
  uint64_t value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) value |= uint64_t{static_cast<unsigned char>(bytes[pos + i])} << (8 * i);
  return static_cast<T>(value);
}

// A forward reader over a byte string that refuses to step past its end.
class ByteCursor {
 public:
  explicit ByteCursor(std::string_view bytes) : bytes_(bytes) {}

  template <typename T>
  bool Read(T& value) {
    if (Remaining() < sizeof(T)) return false;
    value = GetLittleEndian<T>(bytes_, pos_);
    pos_ += sizeof(T);
    return true;
  }

  bool ReadBytes(size_t length, std::string_view& out) {
    if (Remaining() < length) return false;
    out = bytes_.substr(pos_, length);
    pos_ += length;
    return true;
  }

  size_t Position() const { return pos_; }
  size_t Remaining() const { return bytes_.size() - pos_; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

}  // namespace lf::platform
