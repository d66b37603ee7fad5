// lumenforge.bmptojpg, bmptojpg_adv, jpgtobmp, bmptopng, setjpgsize, getjpgsize, jpgtoswf.
#include <optional>
#include <span>
#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "platform/paths.h"
#include "swf/image_movie.h"
#include "system/images/bmp.h"
#include "system/images/images_family.h"
#include "system/images/jpeg.h"
#include "system/images/output_name.h"
#include "system/images/png.h"
#include "system/images/resample.h"

namespace lf::system::images {

namespace {

using bridge::CommandContext;

// Used by bmptojpg; bmptojpg_adv takes its quality from its second argument instead.
constexpr int kDefaultQuality = 90;

// A file the movie named: its native path, and the movie's name for it in messages.
struct MovieFile {
  // The name as the movie gave it. Messages show it, and output names are derived from it.
  std::string shown;
  // The path for the file system, derived once from `shown`. Every read and write goes through it.
  std::string native;
  explicit MovieFile(std::string movieName) : shown(std::move(movieName)), native(platform::NativePath(shown)) {}
};

// These helpers pass `shown` along so that read and write errors name the file as the movie knows
// it.
Image ReadBmp(const MovieFile& file) { return ReadBmpFile(file.native, file.shown); }
Image ReadJpeg(const MovieFile& file) { return DecodeJpeg(ReadWholeFile(file.native, file.shown)); }
void Write(const MovieFile& file, std::span<const uint8_t> data) { WriteWholeFile(file.native, data, file.shown); }

// The target sits beside the source with ".jpg" in place of its extension: "pics/a.bmp" gives
// "pics/a.jpg". The source is decoded before anything is written, so an unreadable BMP leaves no
// JPEG behind.
void BmpToJpeg(const MovieFile& source, int quality) {
  const Image image = ReadBmp(source);
  Write(MovieFile(ReplaceExtension(source.shown, ".jpg")), EncodeJpeg(image, quality));
}

// The depth word: "true" 8 bits with a palette, "false" 24 bits, any other word the loaded format.
Image WithDepth(const Image& image, const std::string& word) {
  if (word == "true") return ToIndexed8(image);
  if (word == "false") return ToTrueColour(image, 24);
  return image;
}

// Only these three words select a colour. Any other word gives no value, and EncodePng then writes
// no transparency at all.
std::optional<uint32_t> TransparentColour(const std::string& word) {
  if (word == "black") return 0x000000;
  if (word == "fuchsia") return 0xFF00FF;
  if (word == "white") return 0xFFFFFF;
  return std::nullopt;
}

// Only codes 1 to 3 select a filter. Any other code makes Resized return a blank picture instead
// of resampling.
std::optional<Filter> FilterOfCode(int code) {
  switch (code) {
    case 1: return Filter::kNearest;
    case 2: return Filter::kBox;
    case 3: return Filter::kCosine;
    default: return std::nullopt;
  }
}

// A 32-bit picture of the new size; an unknown filter leaves it as it was made (all zero).
Image Resized(const Image& source, int width, int height, int filterCode) {
  // With filter code 0 and a size of 100 x 50, the result is 100 * 50 * 4 = 20000 zero bytes. If
  // either side is zero or negative, the blank stays 0 x 0.
  if (const auto filter = FilterOfCode(filterCode)) return Resample(source, width, height, *filter);
  Image blank;
  blank.bitsPerPixel = 32;
  if (width > 0 && height > 0) {
    blank.width = width;
    blank.height = height;
    blank.bgra.assign(4 * blank.PixelCount(), 0);
  }
  return blank;
}

// The movie's name: the source's extension replaced by ".swf"; a source that already ends in
// ".swf" keeps its name and gets ".swf" appended, so the picture is never overwritten.
MovieFile MovieFor(const MovieFile& source) {
  MovieFile movie(ReplaceExtension(source.shown, ".swf"));
  // Example: with source "a.swf", ReplaceExtension gives "a.swf" again, so the movie becomes
  // "a.swf.swf". The test compares native paths, which are the names the file system actually
  // sees.
  if (movie.native == source.native) movie = MovieFile(source.shown + ".swf");
  return movie;
}

}  // namespace

void RegisterConversionCommands(bridge::CommandTable& table) {
  table.Register(bridge::kImageFamily, "bmptojpg",
                 [](CommandContext& ctx) { BmpToJpeg(MovieFile(ctx.Value(1)), kDefaultQuality); });
  table.Register(bridge::kImageFamily, "bmptojpg_adv", [](CommandContext& ctx) {
    const MovieFile source(ctx.Value(1));
    // Only the low eight bits of the argument are kept, and EncodeJpeg then holds the value to
    // 1..100. For example, 300 becomes 44, and 256 becomes 0 and is then raised to 1.
    BmpToJpeg(source, ctx.StrictInt(2) & 0xFF);
  });
  table.Register(bridge::kImageFamily, "jpgtobmp", [](CommandContext& ctx) {
    const MovieFile source(ctx.Value(1));
    const Image image = ReadJpeg(source);
    // The BMP is named from the source with ".bmp" in place of its extension, in the same
    // directory.
    Write(MovieFile(ReplaceExtension(source.shown, ".bmp")), EncodeBmp(image));
  });
  table.Register(bridge::kImageFamily, "bmptopng", [](CommandContext& ctx) {
    const MovieFile source(ctx.Value(1));
    const MovieFile target(ctx.Value(2));
    const std::string depth = ctx.Value(3);
    const std::string colour = ctx.Value(4);
    // The depth word is applied before encoding. Whether the result is indexed or true colour
    // decides whether EncodePng writes a palette or RGB rows.
    const Image image = WithDepth(ReadBmp(source), depth);
    Write(target, EncodePng(image, TransparentColour(colour)));
  });
  table.Register(bridge::kImageFamily, "setjpgsize", [](CommandContext& ctx) {
    const MovieFile source(ctx.Value(1));
    const int width = ctx.LenientInt(2);
    const int height = ctx.LenientInt(3);
    const MovieFile target(ctx.Value(4));
    const int filter = ctx.LenientInt(5);
    // Sizes are checked only when both are positive; any other size goes on to Resized without
    // this check.
    if (width > 0 && height > 0) CheckPictureSize(width, height);
    Image resized = Resized(ReadJpeg(source), width, height, filter);
    // The BMP is always written at 32 bits per pixel, whichever path Resized took.
    resized.bitsPerPixel = 32;
    Write(target, EncodeBmp(resized));
  });
  table.Register(bridge::kImageFamily, "getjpgsize", [](CommandContext& ctx) {
    const MovieFile source(ctx.Value(1));
    // Only the frame header is read. The results go to slots 2 and 3 as decimal text.
    const PictureSize size = ReadJpegFileSize(source.native, source.shown);
    ctx.SetResult(2, std::to_string(size.width));
    ctx.SetResult(3, std::to_string(size.height));
  });
  table.Register(bridge::kImageFamily, "jpgtoswf", [](CommandContext& ctx) {
    const MovieFile source(ctx.Value(1));
    // Not a JPEG, or too large: refused before anything is written.
    const PictureSize size = ReadJpegFileSize(source.native, source.shown);
    // The limit here is the movie writer's own maximum side, checked against the header size
    // before any movie file is opened.
    if (size.width > swf::image_movie::kMaxSide || size.height > swf::image_movie::kMaxSide) {
      const std::string side = std::to_string(swf::image_movie::kMaxSide);
      throw std::runtime_error("A picture of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                               " pixels does not fit a movie; the largest is " + side + " x " + side + " pixels");
    }
    const MovieFile movie = MovieFor(source);
    std::string error;
    if (!swf::WriteImageMovie(source.native, movie.native, &error)) {
      // A prefix test: an error starting with "Cannot create file" is rewritten so that it names
      // the movie as the movie knows it, not by its native path.
      if (error.rfind("Cannot create file", 0) == 0) error = "Cannot create file " + movie.shown;
      throw std::runtime_error(error);
    }
  });
}

}  // namespace lf::system::images
