#pragma once
// Base64 (standard alphabet, "=" padding, no line breaks) that can run over a stream in pieces.
#include <string>
#include <string_view>

namespace lf::system::text {

class Base64Encoder {
 public:
  // Encodes what can be encoded so far; up to two bytes wait for the next piece.
  std::string Add(std::string_view bytes);
  // Encodes the waiting bytes with padding.
  std::string Finish();

 private:
  std::string pending_;
};

// Never fails: characters outside the alphabet (padding, line breaks, anything else) are
// skipped, and bits left over at the end that do not fill a byte are dropped.
class Base64Decoder {
 public:
  std::string Add(std::string_view text);

 private:
  unsigned bits_ = 0;
  int bitCount_ = 0;
};

std::string EncodeBase64(std::string_view bytes);
std::string DecodeBase64(std::string_view text);

}  // namespace lf::system::text
