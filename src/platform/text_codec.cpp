/*
 * Converts file bytes into UTF-8 text. SequenceLength checks one sequence against the ranges
 * allowed for well-formed UTF-8. IsValidUtf8 stops at the first bad sequence, while DecodeUtf8
 * replaces each maximal bad prefix with U+FFFD. AnsiBytesToText keeps valid input as it is, and
 * otherwise sends it through Windows1252ToUtf8, which maps each byte to one code point and encodes
 * it with AppendUtf8.
 */
#include "platform/text_codec.h"

#include <cstdint>

namespace lf::platform {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed sequence at `i`, or 0 with `subpart` set to the number of bytes
// that form the maximal ill-formed prefix to replace (at least 1).
size_t SequenceLength(std::string_view s, size_t i, size_t& subpart) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = at(i);
  subpart = 1;
  if (lead < 0x80) return 1;
  size_t length = 0;
  // Only the second byte has a narrowed range; every later byte just needs the form 10xxxxxx.
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // A lead byte of E0 requires A0 or more, which refuses overlong three-byte forms.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    // A lead byte of F4 caps the second byte at 8F, which keeps code points at or below U+10FFFF;
    // F0 needs 90 or more to refuse overlong forms.
    if (lead == 0xF4) high = 0x8F;
  } else {
    // C0, C1, F5..FF and stray continuation bytes never start a sequence; subpart stays 1, so
    // exactly one byte is replaced.
    return 0;
  }
  for (size_t k = 1; k < length; ++k) {
    // A sequence cut off by the end of the input is ill-formed; subpart then covers the valid
    // bytes before the end.
    if (i + k >= s.size()) return 0;
    const unsigned char c = at(i + k);
    const bool ok = k == 1 ? (c >= low && c <= high) : IsContinuation(c);
    if (!ok) return 0;
    // Example: E2 82 41 fails at k=2 with subpart 2, so E2 82 becomes one U+FFFD and decoding
    // resumes at 41.
    subpart = k + 1;
  }
  return length;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Three bytes are enough: each code point passed in is either a byte value or a table entry,
    // and the largest table entry is 0x2122.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Windows-1252 0x80..0x9F; 0 marks the undefined bytes, which map to themselves.
constexpr uint16_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  size_t subpart = 0;
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = SequenceLength(bytes, i, subpart);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string DecodeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t subpart = 0;
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = SequenceLength(bytes, i, subpart);
    if (length == 0) {
      out += kReplacement;
      i += subpart;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Example: 0x80 becomes U+20AC, encoded as E2 82 AC; 0x81 is undefined, so it stays U+0081,
    // encoded as C2 81.
    if (b >= 0x80 && b <= 0x9F && kHighControls[b - 0x80] != 0) {
      AppendUtf8(out, kHighControls[b - 0x80]);
    } else {
      AppendUtf8(out, b);
    }
  }
  return out;
}

std::string AnsiBytesToText(std::string_view bytes) {
  // Pure ASCII is valid UTF-8, so it is returned unchanged.
  return IsValidUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
}

}  // namespace lf::platform
