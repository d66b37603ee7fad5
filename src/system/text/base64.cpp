/*
 * Streams standard Base64 both ways. The encoder turns each three bytes into four characters and
 * carries up to two leftover bytes between Add calls until Finish pads them. The decoder shifts
 * six bits per recognised character into a 24-bit buffer and emits each byte as soon as eight bits
 * are ready.
 */
#include "system/text/base64.h"

#include <array>

namespace lf::system::text {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> DecodingTable() {
  std::array<signed char, 256> table{};
  // Every byte outside the alphabet, padding included, stays -1, so the decoder skips it.
  table.fill(-1);
  for (size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  return table;
}
constexpr auto kDecoding = DecodingTable();

void AppendGroup(std::string& out, unsigned char a, unsigned char b, unsigned char c) {
  // "Man" gives 0x4D616E, split into 19, 22, 5 and 46, that is "TWFu".
  const unsigned group = (a << 16) | (b << 8) | c;
  out += kAlphabet[(group >> 18) & 63];
  out += kAlphabet[(group >> 12) & 63];
  out += kAlphabet[(group >> 6) & 63];
  out += kAlphabet[group & 63];
}

}  // namespace

std::string Base64Encoder::Add(std::string_view bytes) {
  std::string out;
  out.reserve((pending_.size() + bytes.size()) / 3 * 4);
  size_t i = 0;
  while (!pending_.empty() && pending_.size() < 3 && i < bytes.size()) pending_ += bytes[i++];
  if (pending_.size() == 3) {
    AppendGroup(out, pending_[0], pending_[1], pending_[2]);
    pending_.clear();
  }
  for (; i + 3 <= bytes.size(); i += 3) AppendGroup(out, bytes[i], bytes[i + 1], bytes[i + 2]);
  pending_.append(bytes.substr(i));
  return out;
}

std::string Base64Encoder::Finish() {
  std::string out;
  if (pending_.empty()) return out;
  const size_t count = pending_.size();
  pending_.resize(3, '\0');
  AppendGroup(out, pending_[0], pending_[1], pending_[2]);
  // Keeps count + 1 characters and pads to four: one leftover byte ends in "==", two in "=".
  out.replace(count + 1, std::string::npos, 3 - count, '=');
  pending_.clear();
  return out;
}

std::string Base64Decoder::Add(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  for (char c : text) {
    const int value = kDecoding[static_cast<unsigned char>(c)];
    if (value < 0) continue;
    bits_ = ((bits_ << 6) | static_cast<unsigned>(value)) & 0xFFFFFF;
    bitCount_ += 6;
    if (bitCount_ >= 8) {
      bitCount_ -= 8;
      // For "TQ==" this yields 77 after the Q and leaves four bits, which are dropped.
      out += static_cast<char>((bits_ >> bitCount_) & 0xFF);
    }
  }
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  Base64Encoder encoder;
  std::string text = encoder.Add(bytes);
  return text + encoder.Finish();
}

std::string DecodeBase64(std::string_view text) { return Base64Decoder().Add(text); }

}  // namespace lf::system::text
