/*
 * Encodes and decodes the container file: a header of signature, aspect and payload length, then a
 * versioned payload of class name and a counted list of named state values, each value led by a
 * one-byte type tag. Every integer is little-endian through PutLittleEndian and ByteCursor, and
 * any short read, bad tag, wrong version or leftover byte throws through Malformed. ValueText
 * turns a Value into the text the movie reads.
 */
#include "activex/container_file.h"

#include <QString>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/little_endian.h"

namespace lf::activex {
namespace {

using platform::ByteCursor;
using platform::PutLittleEndian;

constexpr uint32_t kSignature = 0x434F4442;  // "BDOC" read as a little-endian number
constexpr uint16_t kImageVersion = 1;

// These tag bytes are part of the file format; renumbering them makes existing files unreadable.
enum class Tag : uint8_t { kEmpty = 0, kText = 1, kInteger = 2, kReal = 3, kBoolean = 4 };

[[noreturn]] void Malformed() { throw std::runtime_error("Invalid stream format"); }

// Names and class names carry a 16-bit length, so anything over 65535 bytes throws rather than
// being cut short.
void PutText16(std::string& out, const std::string& text) {
  if (text.size() > std::numeric_limits<uint16_t>::max()) throw std::runtime_error("Name too long to save");
  PutLittleEndian<uint16_t>(out, static_cast<uint16_t>(text.size()));
  out += text;
}

void PutValue(std::string& out, const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    out.push_back(static_cast<char>(Tag::kText));
    PutLittleEndian<uint32_t>(out, static_cast<uint32_t>(text->size()));
    out += *text;
  } else if (const auto* integer = std::get_if<int64_t>(&value)) {
    out.push_back(static_cast<char>(Tag::kInteger));
    // Stored as the two's-complement bits of the int64_t and read back by the reverse cast, so
    // negatives round-trip.
    PutLittleEndian<uint64_t>(out, static_cast<uint64_t>(*integer));
  } else if (const auto* real = std::get_if<double>(&value)) {
    out.push_back(static_cast<char>(Tag::kReal));
    uint64_t bits = 0;
    // The raw bit pattern is kept, so every double, NaN and infinities included, round-trips
    // exactly.
    std::memcpy(&bits, real, sizeof bits);
    PutLittleEndian<uint64_t>(out, bits);
  } else if (const auto* boolean = std::get_if<bool>(&value)) {
    out.push_back(static_cast<char>(Tag::kBoolean));
    out.push_back(*boolean ? 1 : 0);
  } else {
    out.push_back(static_cast<char>(Tag::kEmpty));
  }
}

std::string ReadText16(ByteCursor& in) {
  uint16_t length = 0;
  std::string_view text;
  // ReadBytes fails when fewer than length bytes remain.
  if (!in.Read(length) || !in.ReadBytes(length, text)) Malformed();
  return std::string(text);
}

Value ReadValue(ByteCursor& in) {
  uint8_t tag = 0;
  if (!in.Read(tag)) Malformed();
  switch (static_cast<Tag>(tag)) {
    case Tag::kEmpty: return {};
    case Tag::kText: {
      uint32_t length = 0;
      std::string_view text;
      if (!in.Read(length) || !in.ReadBytes(length, text)) Malformed();
      return std::string(text);
    }
    case Tag::kInteger: {
      uint64_t bits = 0;
      if (!in.Read(bits)) Malformed();
      return static_cast<int64_t>(bits);
    }
    case Tag::kReal: {
      uint64_t bits = 0;
      if (!in.Read(bits)) Malformed();
      double real = 0;
      std::memcpy(&real, &bits, sizeof real);
      return real;
    }
    case Tag::kBoolean: {
      uint8_t flag = 0;
      if (!in.Read(flag) || flag > 1) Malformed();
      return flag == 1;
    }
  }
  // Reached for any tag byte outside the enum's five values.
  Malformed();
}

ContainerImage ReadImage(std::string_view payload, uint32_t aspect) {
  ByteCursor in(payload);
  uint16_t version = 0;
  if (!in.Read(version) || version != kImageVersion) Malformed();
  ContainerImage image;
  image.aspect = aspect;
  image.className = ReadText16(in);
  uint32_t count = 0;
  if (!in.Read(count)) Malformed();
  // The count comes from the file, but each entry needs bytes, so an inflated count hits Malformed
  // when the payload runs out.
  for (uint32_t i = 0; i < count; ++i) {
    std::string name = ReadText16(in);
    image.state.emplace_back(std::move(name), ReadValue(in));
  }
  // Bytes left after the last entry make the payload malformed.
  if (in.Remaining() != 0) Malformed();
  return image;
}

}  // namespace

std::string EncodeContainerFile(const ContainerImage& image) {
  // The payload is built first so its byte count can go into the header.
  std::string payload;
  PutLittleEndian<uint16_t>(payload, kImageVersion);
  PutText16(payload, image.className);
  PutLittleEndian<uint32_t>(payload, static_cast<uint32_t>(image.state.size()));
  for (const auto& [name, value] : image.state) {
    PutText16(payload, name);
    PutValue(payload, value);
  }
  std::string file;
  PutLittleEndian<uint32_t>(file, kSignature);
  PutLittleEndian<uint32_t>(file, image.aspect);
  PutLittleEndian<uint32_t>(file, static_cast<uint32_t>(payload.size()));
  return file + payload;
}

ContainerImage DecodeContainerFile(std::string_view bytes) {
  ByteCursor in(bytes);
  uint32_t signature = 0, aspect = 0, length = 0;
  if (!in.Read(signature) || signature != kSignature || !in.Read(aspect) || !in.Read(length)) Malformed();
  std::string_view payload;
  if (!in.ReadBytes(length, payload)) Malformed();
  return ReadImage(payload, aspect);
}

std::string ValueText(const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* integer = std::get_if<int64_t>(&value)) return std::to_string(*integer);
  if (const auto* real = std::get_if<double>(&value)) {
    // Whole values under 1e15 print without a fraction (3.0 gives "3"); others use 15 significant
    // digits (2.5 gives "2.5").
    if (std::isfinite(*real) && *real == std::trunc(*real) && std::fabs(*real) < 1e15)
      return std::to_string(static_cast<int64_t>(*real));
    return QString::number(*real, 'g', 15).toStdString();
  }
  if (const auto* boolean = std::get_if<bool>(&value)) return *boolean ? "True" : "False";
  // The empty value prints as empty text.
  return {};
}

}  // namespace lf::activex
