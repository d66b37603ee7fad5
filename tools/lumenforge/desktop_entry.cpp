/*
 * Turns a projector's path, its caption and its optional ICON resource into the text of a Desktop
 * Entry and an icon file. PlanLauncher builds the entry with DesktopEntryString for values and
 * DesktopExecArgument for the Exec line. IconAsPng picks the picture format from its leading bytes
 * and returns PNG bytes: PNG passes through, JPEG and BMP go through RgbaPng, and ICO goes through
 * IcoAsPng, which builds a BMP file around the chosen bitmap and takes alpha from it or from its
 * mask. When no usable icon exists, the SVG emblem is used. Nothing is written here; the Launcher
 * only carries the paths and contents.
 */
#include "lumenforge/desktop_entry.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

#include "lumenforge/input_files.h"
#include "platform/text_codec.h"
#include "projector/settings_record.h"
#include "system/images/bmp.h"
#include "system/images/image.h"
#include "system/images/jpeg.h"
#include "system/images/png.h"

namespace lf::cli {

namespace {

namespace fs = std::filesystem;
using system::images::Image;

// This is the standard eight-byte PNG file signature; the explicit length keeps its embedded
// control bytes.
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1A\n", 8);

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A runtime_error is thrown, which IconAsPng catches and turns into its `why`.
[[noreturn]] void InvalidIcon() { throw std::runtime_error("ICO image is not valid"); }

uint32_t Le16(std::string_view d, size_t at) {
  // The bounds check is written as size - at so that at + 2 cannot overflow. Any read past the end
  // throws.
  if (at > d.size() || d.size() - at < 2) InvalidIcon();
  return static_cast<uint32_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8);
}

// A 32-bit value is built from two 16-bit reads, so each half is bounds-checked.
uint32_t Le32(std::string_view d, size_t at) { return Le16(d, at) | Le16(d, at + 2) << 16; }

void PutLe32(std::string& out, uint32_t v) {
  // Bytes are appended low byte first, little-endian as BMP headers expect.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// An RGBA PNG of the picture; `alpha` (one byte a pixel, rows top to bottom) when the picture's
// own pixels do not carry it.
std::string RgbaPng(const Image& image, const std::vector<uint8_t>* alpha) {
  // Rgb packs the colour as 0xRRGGBB, so 0x336699 gives the bytes 0x33, 0x66, 0x99. Alpha comes
  // from `alpha` when given, otherwise 0xFF for indexed pictures, otherwise the fourth byte of
  // each bgra pixel.
  std::vector<uint8_t> rgba(4 * image.PixelCount());
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
      const uint32_t rgb = image.Rgb(x, y);
      rgba[4 * i] = static_cast<uint8_t>(rgb >> 16);
      rgba[4 * i + 1] = static_cast<uint8_t>(rgb >> 8);
      rgba[4 * i + 2] = static_cast<uint8_t>(rgb);
      rgba[4 * i + 3] = alpha ? (*alpha)[i] : image.Indexed() ? 0xFF : image.bgra[4 * i + 3];
    }
  }
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = static_cast<png_uint_32>(image.width);
  out.height = static_cast<png_uint_32>(image.height);
  out.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  std::string png;
  // The first call, with a null buffer, only asks libpng for the size. The second call writes. A
  // zero size after either step means failure.
  if (png_image_write_to_memory(&out, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
    png.resize(size);
    if (!png_image_write_to_memory(&out, png.data(), &size, 0, rgba.data(), 0, nullptr)) size = 0;
  }
  // The libpng state is freed on both paths before the failure check throws.
  png_image_free(&out);
  if (size == 0) throw std::runtime_error("the picture cannot be written as PNG");
  // The string is trimmed to the size the second write reported.
  png.resize(size);
  return png;
}

// The largest picture of an ICO file (the most colours among equals). A picture stored as PNG
// is taken as it is; one stored as a bitmap (colour rows, then the 1-bit AND mask, in one
// bitmap of twice the height) is converted, its transparency taken from its alpha channel or,
// when that is empty, from the mask.
std::string IcoAsPng(std::string_view d) {
  // The image count is at offset 4, and each 16-byte directory entry starts at offset 6.
  const uint32_t count = Le16(d, 4);
  if (count == 0) InvalidIcon();
  size_t best = 0;
  uint64_t bestScore = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t e = 6 + 16 * i;
    const uint32_t sides = Le16(d, e);  // width, then height; 0 stands for 256
    const uint64_t width = (sides & 0xFF) ? (sides & 0xFF) : 256;
    const uint64_t height = (sides >> 8) ? (sides >> 8) : 256;
    // The area dominates and the bit count (at entry + 6) breaks ties. For example, 32x32 at 32
    // bits scores (1024 << 16) | 32. Each entry scores at least 1 << 16, so the first entry is
    // always taken. The strict > keeps the earliest of equal scores.
    const uint64_t score = (width * height) << 16 | Le16(d, e + 6);
    if (score > bestScore) bestScore = score, best = e;
  }
  const uint32_t size = Le32(d, best + 8);
  const uint32_t offset = Le32(d, best + 12);
  // The entry's data must lie wholly inside the file; the check avoids overflowing offset + size.
  if (offset > d.size() || size > d.size() - offset) InvalidIcon();
  const std::string_view data = d.substr(offset, size);
  if (data.substr(0, kPngSignature.size()) == kPngSignature) {
    // The PNG is decoded only as a check and the result is discarded. The bytes are returned
    // unchanged.
    system::images::DecodePng(Bytes(data));
    return std::string(data);
  }

  // These are the bitmap info header fields: header size at 0, height at 8 (colour rows plus mask
  // rows), bit count at 14, compression at 16 and colours used at 32.
  const uint32_t headerSize = Le32(data, 0);
  const auto doubledHeight = static_cast<int32_t>(Le32(data, 8));
  const uint32_t bits = Le16(data, 14);
  const uint32_t compression = Le32(data, 16);
  const uint32_t coloursUsed = Le32(data, 32);
  if (headerSize < 40 || headerSize > data.size() || doubledHeight < 2 || coloursUsed > 256) InvalidIcon();
  const uint32_t height = static_cast<uint32_t>(doubledHeight) / 2;
  // Up to 8 bits a pixel there is a palette. For example, 4 bits with coloursUsed 0 gives 16
  // entries of 4 bytes each.
  const uint32_t paletteEntries = bits <= 8 ? (coloursUsed ? coloursUsed : 1u << bits) : 0;
  // With compression 3 and a 40-byte header, three 4-byte colour masks follow the header, so the
  // pixels start 12 bytes later.
  const size_t pixelsAt = headerSize + 4 * paletteEntries + (compression == 3 && headerSize == 40 ? 12 : 0);

  // The colour rows as a bitmap file of their own height.
  std::string bmp = "BM";
  // This writes the 14-byte file header: "BM", the total size, a zero reserved field, and the
  // pixel offset counted from the file start.
  PutLe32(bmp, static_cast<uint32_t>(14 + data.size()));
  PutLe32(bmp, 0);
  PutLe32(bmp, static_cast<uint32_t>(14 + pixelsAt));
  bmp += data;
  // The height field (file header 14 + info offset 8) is overwritten with the halved height, so a
  // 32x32 icon's stored 64 becomes 32. The decoder then reads the colour rows only.
  for (int i = 0; i < 4; ++i) bmp[14 + 8 + i] = static_cast<char>((height >> (8 * i)) & 0xFF);
  const Image image = system::images::DecodeBmp(Bytes(bmp));

  const size_t width = static_cast<size_t>(image.width);
  const size_t rows = static_cast<size_t>(image.height);
  std::vector<uint8_t> alpha(image.PixelCount(), 0xFF);
  bool ownAlpha = false;
  // In an uncompressed 32-bit bitmap, alpha is the fourth byte of each pixel. Rows are stored
  // bottom-up, so row y is read from row rows - 1 - y.
  if (bits == 32 && compression == 0) {
    const size_t stride = 4 * width;
    for (size_t y = 0; y < rows; ++y)
      for (size_t x = 0; x < width; ++x) {
        alpha[y * width + x] = static_cast<uint8_t>(data[pixelsAt + (rows - 1 - y) * stride + 4 * x + 3]);
        ownAlpha = ownAlpha || alpha[y * width + x] != 0;
      }
  }
  // An alpha channel that is entirely zero counts as absent, and the AND mask decides instead.
  if (!ownAlpha) {
    std::fill(alpha.begin(), alpha.end(), 0xFF);
    // Rows are padded to 4 bytes. A 20-pixel row at 24 bits takes (480 + 31) / 32 * 4 = 60 bytes,
    // and its mask row takes 4.
    const size_t colourStride = ((width * bits + 31) / 32) * 4;
    const size_t maskStride = ((width + 31) / 32) * 4;
    const size_t maskAt = pixelsAt + colourStride * rows;
    // When the mask lies outside the data, every pixel stays opaque.
    if (maskAt <= data.size() && maskStride * rows <= data.size() - maskAt) {
      for (size_t y = 0; y < rows; ++y)
        for (size_t x = 0; x < width; ++x) {
          const auto maskByte = static_cast<uint8_t>(data[maskAt + (rows - 1 - y) * maskStride + x / 8]);
          // Mask bits go from the most significant bit first; a set bit marks the pixel
          // transparent.
          if ((maskByte >> (7 - x % 8)) & 1) alpha[y * width + x] = 0;
        }
    }
  }
  return RgbaPng(image, &alpha);
}

// Drawn as the player draws the emblem (app/qt_app_icon.cpp), on a 100 by 100 square.
constexpr std::string_view kEmblemSvg = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 100 100">
  <defs>
    <linearGradient id="warm" gradientUnits="userSpaceOnUse" x1="0" y1="14" x2="0" y2="86">
      <stop offset="0" stop-color="#FFE08A"/>
      <stop offset="1" stop-color="#FF7A1A"/>
    </linearGradient>
  </defs>
  <rect width="100" height="100" rx="18" ry="18" fill="#1F2A44"/>
  <path d="M50 14 C78 40 80 62 66 78 C58 87 42 87 34 78 C20 62 24 42 50 14 Z" fill="url(#warm)"/>
  <circle cx="50" cy="64" r="13" fill="#1F2A44" fill-opacity="0.75"/>
</svg>
)svg";

}  // namespace

std::string DesktopEntryString(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == ' ' && (i == 0 || i + 1 == text.size())) {
      out += "\\s";  // a value is trimmed where it starts and ends
    } else if (!IsControl(c)) {
      out += c;
    }
  }
  return out;
}

std::string DesktopExecArgument(std::string_view argument) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string quoted;
  // An empty argument also gets quotes, so it still counts as an argument.
  if (argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos) {
    quoted = "\"";
    for (char c : argument) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
  } else {
    quoted = argument;
  }
  std::string withPercents;
  // Percent signs are doubled after quoting, so that a literal % is never read as a field code.
  for (char c : quoted) withPercents += c == '%' ? std::string("%%") : std::string(1, c);
  return DesktopEntryString(withPercents);
}

std::optional<std::string> IconAsPng(std::string_view picture, std::string& why) {
  try {
    // Only the decoders inside this try can throw; a damaged picture leaves with its message in
    // `why`.
    if (picture.substr(0, kPngSignature.size()) == kPngSignature) {
      system::images::DecodePng(Bytes(picture));
      return std::string(picture);
    }
    if (picture.substr(0, 3) == "\xFF\xD8\xFF") return RgbaPng(system::images::DecodeJpeg(Bytes(picture)), nullptr);
    if (picture.substr(0, 2) == "BM") return RgbaPng(system::images::DecodeBmp(Bytes(picture)), nullptr);
    // An ICO needs at least its 6-byte header, with reserved 0 and type 1.
    if (picture.size() >= 6 && picture.substr(0, 4) == std::string_view("\0\0\1\0", 4)) return IcoAsPng(picture);
  } catch (const std::runtime_error& e) {
    why = std::string("the ICON resource cannot be read (") + e.what() + ")";
    return std::nullopt;
  }
  // An unrecognised format is described by KindOfFile when it can name it, for example "the ICON
  // resource is not a PNG, JPEG, BMP or ICO picture" when it cannot.
  const std::string kind = KindOfFile(picture);
  why = "the ICON resource " + (kind.empty() ? std::string("is not") : kind + ", not") +
        " a PNG, JPEG, BMP or ICO picture";
  return std::nullopt;
}

std::string_view EmblemSvg() { return kEmblemSvg; }

bool PlanLauncher(const std::string& output, std::string_view caption, const std::string* iconResource,
                  Launcher& launcher, std::string& error) {
  // The path is made absolute and normalised so Exec works from any folder. It is refused rather
  // than written, because DesktopEntryString would silently drop its control characters.
  const fs::path projector = fs::absolute(output).lexically_normal();
  const std::string path = projector.string();
  if (!platform::IsValidUtf8(path) || std::any_of(path.begin(), path.end(), IsControl)) {
    error = "a desktop entry cannot name " + output + ": its path is not UTF-8 text or holds control characters";
    return false;
  }
  const std::string fileName = projector.filename().string();
  std::string name = platform::AnsiBytesToText(caption);
  // The comparison uses the raw caption bytes against the default record's caption line.
  if (name.empty() || caption == projector::DefaultSettingsRecord()[projector::kLineCaption]) name = fileName;

  // The launcher is reset, so a reused Launcher keeps no earlier warnings or icon.
  launcher = {};
  launcher.entryPath = output + ".desktop";
  // The entry says "%%" for a "%", as it must; GLib looks for the program before it reads that.
  if (path.find('%') != std::string::npos)
    launcher.warnings.push_back("the path of " + output +
                                " holds a '%': desktops built on GLib (GNOME among them) will not offer its entry; a "
                                "path without '%' works everywhere");
  // A broken ICON only adds a warning; it never fails the plan.
  if (iconResource) {
    std::string why;
    if (auto png = IconAsPng(*iconResource, why)) {
      launcher.icon = std::move(*png);
    } else {
      launcher.warnings.push_back(why + "; the desktop entry shows the Lumenforge emblem");
    }
  }
  // The extension is fixed before the emblem fills `icon`, so iconPath and the Icon= line agree.
  const std::string iconExtension = launcher.icon.empty() ? ".svg" : ".png";
  if (launcher.icon.empty()) launcher.icon = EmblemSvg();
  launcher.iconPath = output + iconExtension;
  // The player names its window class after its file name without the last extension.
  const size_t dot = fileName.rfind('.');
  // "game.bin" gives "game" and "a.b.c" gives "a.b". ".hidden", whose only dot comes first, stays
  // whole.
  const std::string windowClass = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);

  // Icon= names the icon by the absolute path plus its extension, beside the projector; Path= is
  // the projector's folder.
  launcher.entry = "[Desktop Entry]\nType=Application\nVersion=1.4\nName=" + DesktopEntryString(name) +
                   "\nExec=" + DesktopExecArgument(path) + "\nTryExec=" + DesktopEntryString(path) +
                   // Movies read and write their files relative to the folder they start in.
                   "\nPath=" + DesktopEntryString(projector.parent_path().string()) +
                   "\nIcon=" + DesktopEntryString(path + iconExtension) +
                   "\nTerminal=false\nStartupWMClass=" + DesktopEntryString(windowClass) + "\n";
  return true;
}

}  // namespace lf::cli
