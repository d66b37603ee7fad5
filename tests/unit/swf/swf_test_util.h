#pragma once
// Small helpers shared by the SWF tests.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lf::swf::testing {

using Bytes = std::vector<uint8_t>;

// "46 57 53" -> {0x46, 0x57, 0x53}; blanks are ignored.
inline Bytes Hex(const std::string& text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline std::string ToHex(const Bytes& bytes) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    out += buf;
  }
  return out;
}

inline Bytes Slice(const Bytes& b, size_t from, size_t count) {
  return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + count));
}

// A minimal JPEG stream: SOI, an APP0 segment, a baseline frame header of the given size, EOI,
// padded with a comment segment up to `totalSize` bytes when that is larger.
inline Bytes MakeJpeg(int width, int height, size_t totalSize = 0) {
  Bytes j = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  Bytes sof = {0xFF,
               0xC0,
               0x00,
               0x0B,
               0x08,
               static_cast<uint8_t>(height >> 8),
               static_cast<uint8_t>(height & 0xFF),
               static_cast<uint8_t>(width >> 8),
               static_cast<uint8_t>(width & 0xFF),
               0x01,
               0x01,
               0x11,
               0x00};
  j.insert(j.end(), sof.begin(), sof.end());
  size_t base = j.size() + 2;
  if (totalSize > base + 4) {
    size_t pad = totalSize - base;  // a COM segment of exactly this many bytes
    size_t length = pad - 2;
    j.insert(j.end(), {0xFF, 0xFE, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)});
    j.insert(j.end(), length - 2, 'x');
  }
  j.insert(j.end(), {0xFF, 0xD9});
  return j;
}

// A fresh folder under the build tree for one test.
inline std::filesystem::path TempDir(const std::string& name) {
  auto dir = std::filesystem::path(LF_BINARY_DIR) / "test-tmp" / "swf" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace lf::swf::testing
