/*
 * Builds an engine resource from a built engine folder. Its regular files are listed in path order
 * and split into two runs, the player alone and all the rest; each run becomes its own zstd frame
 * of records. The rest's frame is cached on disk under a key made from paths, sizes, modes, times
 * and level, so a rebuild where only the player changed compresses just the player. A CRC-64 runs
 * across both runs' records, rest first, and with the info file's version names the engine; the
 * header and both frames are then joined.
 */
#include "projector/engine_pack.h"

#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/little_endian.h"
#include "platform/whole_file.h"
#include "platform/zlib_stream.h"
#include "platform/zstd_stream.h"
#include "projector/engine_bundle.h"
#include "projector/runtime_bundle.h"

namespace lf::projector {

namespace fs = std::filesystem;

namespace {

// A cached frame: this magic, u64 CRC-64 of its uncompressed records, u32 file count, u64 bytes,
// then the frame.
constexpr std::string_view kCacheMagic = "LFENGPRT";
// 8 magic bytes, then 8 + 4 + 8 for the CRC-64, count and bytes.
constexpr size_t kCacheHeaderSize = 28;

struct SourceFile {
  std::string path;  // relative, '/' separated
  fs::path full;
  uint64_t size = 0;
  uint32_t mode = 0644;
  // From st_mtim, seconds times 10^9 plus nanoseconds.
  int64_t mtime = 0;  // nanoseconds
};

// A compressed run of records, with what the header needs to know of it.
struct Part {
  std::string frame;
  uint64_t crc64 = 0;
  uint32_t files = 0;
  uint64_t bytes = 0;
};

std::string Hex16(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

uint64_t Crc64(std::string_view bytes, uint64_t crc) {
  return lzma_crc64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), crc);
}

bool ListFolder(const fs::path& dir, std::vector<SourceFile>& files, std::string& error) {
  std::error_code ec;
  // The loop stops at the first iteration error, reported after it; anything not a regular file is
  // skipped.
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    SourceFile f;
    f.full = it->path();
    f.path = fs::relative(it->path(), dir, ec).generic_string();
    // The unpacker refuses records with these names, so they stay out of the stream.
    if (f.path == kEngineFileList || f.path == kEngineManifest) continue;  // an installed engine's own
    struct stat st {};
    if (ec || ::stat(f.full.c_str(), &st) != 0) {
      error = "cannot read " + f.full.string();
      return false;
    }
    // The record's path length is a u16.
    if (!IsSafeBundlePath(f.path) || f.path.size() > 0xFFFF) {
      error = "cannot store the file name " + f.path;
      return false;
    }
    f.size = static_cast<uint64_t>(st.st_size);
    // The same reduction to 0755 or 0644 the unpacker makes.
    f.mode = (st.st_mode & 0111) ? 0755 : 0644;
    f.mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    files.push_back(std::move(f));
  }
  if (ec) {
    error = "cannot read the engine folder " + dir.string() + ": " + ec.message();
    return false;
  }
  // Sorted so the stream order and the cache key do not depend on directory order.
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return true;
}

// Names a run of files by what they are: paths, sizes, modes and times, and how they are packed.
std::string CacheKey(const std::vector<SourceFile>& files, int level) {
  std::string description = "engine format " + std::to_string(kEngineFormatVersion) + " level " + std::to_string(level);
  for (const SourceFile& f : files)
    description +=
        "\n" + f.path + " " + std::to_string(f.size) + " " + std::to_string(f.mode) + " " + std::to_string(f.mtime);
  // The key is the CRC-64 of this description as 16 hex digits.
  return Hex16(Crc64(description, 0));
}

class PartPacker {
 public:
  PartPacker(const EnginePackOptions& options, uint64_t total, uint64_t& done)
      : compressor_(options.level, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))),
        options_(options),
        total_(total),
        done_(done) {}

  bool Pack(const std::vector<SourceFile>& files, Part& part, std::string& error) {
    auto keep = [&part](std::string_view piece) {
      part.frame.append(piece);
      return true;
    };
    for (const SourceFile& f : files) {
      std::string bytes;
      if (!ReadAll(f, bytes, error)) return false;
      const std::string header = EngineRecordHeader(f.path, f.mode, bytes.size(), platform::Crc32(bytes));
      // The CRC-64 runs over each record header then its body, in stream order, from part.crc64,
      // so a run seeded with another's CRC continues it.
      part.crc64 = Crc64(bytes, Crc64(header, part.crc64));
      if (!compressor_.Feed(header, keep, error)) return false;
      // In slices, so that the bar moves while a large library is compressed.
      constexpr size_t kSlice = 4u << 20;
      for (size_t at = 0; at < bytes.size(); at += kSlice) {
        const std::string_view slice = std::string_view(bytes).substr(at, kSlice);
        if (!compressor_.Feed(slice, keep, error)) return false;
        done_ += slice.size();
        if (options_.progress) options_.progress(done_, total_);
      }
      ++part.files;
      part.bytes += bytes.size();
    }
    // Each run closes its own frame, so a cached frame can be followed by a freshly made one.
    return compressor_.EndFrame(keep, error);
  }

 private:
  static bool ReadAll(const SourceFile& f, std::string& bytes, std::string& error) {
    std::ifstream in(f.full, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The size test catches a file that grew or shrank since it was listed.
    if (!in.bad() && bytes.size() == f.size) return true;
    error = "cannot read " + f.full.string() + " (did it change while packing?)";
    return false;
  }

  platform::ZstdCompressor compressor_;
  const EnginePackOptions& options_;
  uint64_t total_;
  uint64_t& done_;
};

bool ReadCachedPart(const fs::path& path, Part& part) {
  const auto bytes = platform::ReadWholeFile(path.string());
  // A short file or wrong magic is a cache miss, not an error.
  if (!bytes || bytes->size() < kCacheHeaderSize || bytes->compare(0, kCacheMagic.size(), kCacheMagic) != 0)
    return false;
  // Offsets 8, 16 and 20 follow the 8-byte magic in the order WriteCachedPart puts them.
  part.crc64 = platform::GetLittleEndian<uint64_t>(*bytes, 8);
  part.files = platform::GetLittleEndian<uint32_t>(*bytes, 16);
  part.bytes = platform::GetLittleEndian<uint64_t>(*bytes, 20);
  part.frame = bytes->substr(kCacheHeaderSize);
  return true;
}

// Keeps `part` in the cache beside the entries used last, of which it keeps a few (each is about
// 100 MB); a cache that cannot be written is no error.
void WriteCachedPart(const fs::path& folder, const fs::path& path, const Part& part) {
  constexpr size_t kKept = 2;  // besides the new one
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::vector<std::pair<fs::file_time_type, fs::path>> entries;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().filename().string().rfind("engine-", 0) == 0)
      entries.emplace_back(entry.last_write_time(ec), entry.path());
  // Newest first by write time; all but the two newest are removed before the new one is written.
  std::sort(entries.rbegin(), entries.rend());
  for (size_t i = kKept; i < entries.size(); ++i) fs::remove(entries[i].second, ec);
  std::string bytes(kCacheMagic);
  platform::PutLittleEndian<uint64_t>(bytes, part.crc64);
  platform::PutLittleEndian<uint32_t>(bytes, part.files);
  platform::PutLittleEndian<uint64_t>(bytes, part.bytes);
  bytes += part.frame;
  platform::FileWrite how;
  // The write's outcome is ignored: a cache that cannot be written is no error.
  platform::WriteFileSafely(path.string(), bytes, how);
}

}  // namespace

bool ReadEngineInfo(const fs::path& dir, EngineInfo& info, std::string& error) {
  std::ifstream in(dir / kEngineInfoFile);
  if (!in) {
    error = dir.string() + " is no engine folder (it has no " + kEngineInfoFile + ")";
    return false;
  }
  for (std::string line; std::getline(in, line);) {
    // A later line of the same key overrides an earlier one; other lines are ignored.
    if (line.rfind("version=", 0) == 0) info.version = line.substr(8);
    if (line.rfind("libc=", 0) == 0) info.libc = line.substr(5);
  }
  // The version starts the header's id, so it must pass the same id check the reader applies.
  if (info.version.empty() || info.libc.empty() || !IsSafeEngineId(info.version)) {
    error = (dir / kEngineInfoFile).string() + " does not name the engine's version and C library";
    return false;
  }
  return true;
}

bool PackEngine(const fs::path& dir, const EnginePackOptions& options, std::string& resource, EnginePackStats& stats,
                std::string& error) {
  EngineInfo info;
  if (!ReadEngineInfo(dir, info, error)) return false;
  std::vector<SourceFile> seldom, often;
  if (!ListFolder(dir, seldom, error)) return false;
  const auto player =
      std::find_if(seldom.begin(), seldom.end(), [](const SourceFile& f) { return f.path == kEnginePlayer; });
  if (player == seldom.end()) {
    error = dir.string() + " holds no " + kEnginePlayer;
    return false;
  }
  // The player goes into its own run, so only its frame is made anew when the rest is cached.
  often.push_back(*player);
  seldom.erase(player);

  uint64_t total = 0, done = 0;
  // The total includes the rest even when cached; `done` then starts at its bytes, so progress
  // begins part way.
  for (const auto* run : {&seldom, &often})
    for (const SourceFile& f : *run) total += f.size;
  Part base, top;
  const fs::path cached = options.cacheFolder.empty()
                              ? fs::path()
                              : options.cacheFolder / ("engine-" + CacheKey(seldom, options.level) + ".zst");
  // A cached frame is used only when its file count matches the run just listed.
  stats.cached = !cached.empty() && ReadCachedPart(cached, base) && base.files == seldom.size();
  if (stats.cached) {
    done = base.bytes;
    std::error_code ec;
    // Touching it makes it the newest, so WriteCachedPart's pruning keeps it.
    fs::last_write_time(cached, fs::file_time_type::clock::now(), ec);  // used last: kept longest
  } else {
    // Cleared because ReadCachedPart may have filled part of it before the count test failed.
    base = Part{};
    if (!PartPacker(options, total, done).Pack(seldom, base, error)) return false;
    if (!cached.empty()) WriteCachedPart(options.cacheFolder, cached, base);
  }
  // Seeded with the rest's CRC so the id covers every record in stream order.
  top.crc64 = base.crc64;
  if (!PartPacker(options, total, done).Pack(often, top, error)) return false;

  EngineHeader header;
  // A version "1.2.0" gives an id of "1.2.0-" and 16 hex digits.
  header.id = info.version + "-" + Hex16(top.crc64);
  header.libc = info.libc;
  header.files = base.files + top.files;
  header.bytes = base.bytes + top.bytes;
  // The header's size is where the reader's payload starts, and the two frames follow as one
  // stream.
  resource = RenderEngineHeader(header) + base.frame + top.frame;
  stats.id = header.id;
  stats.libc = header.libc;
  stats.files = header.files;
  stats.bytes = header.bytes;
  return true;
}

}  // namespace lf::projector
