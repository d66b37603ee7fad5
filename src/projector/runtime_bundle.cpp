/*
 * Packs a folder tree into one byte string and unpacks it again. BuildRuntimeBundle writes a
 * magic, a version and a file count, then for each file a 28-byte header, its relative path and
 * its bytes, deflated when that is smaller. ParseBundle checks the whole layout and every path
 * before anything is expanded. Its ParsedFile values view into the bundle, so the bundle must
 * outlive them. Expand streams each file's bytes to a Sink while checking size and CRC.
 * ListRuntimeBundle skips that step, CheckRuntimeBundle discards the output, and
 * UnpackRuntimeBundle writes each file to a temporary file that is renamed into place.
 */
#include "projector/runtime_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "platform/little_endian.h"
#include "platform/zlib_stream.h"

namespace lf::projector {

namespace fs = std::filesystem;

namespace {

// The header is 2 + 2 + 4 + 8 + 8 + 4 bytes. That is also the least one file can take, which
// ParseBundle uses to bound the count.
constexpr size_t kFileHeaderSize = 28;  // path length, method, mode, size, stored size, crc
constexpr size_t kMaxPathLength = 4096;
constexpr size_t kMaxComponentLength = 255;
// Slice size for the stored-file copy loop and for deflate's input and output buffers.
constexpr size_t kChunk = 256 * 1024;
// Suffix of the temporary file written beside the target before it is renamed.
constexpr const char* kPartSuffix = ".lfpart";

// stored views the file's bytes as they sit in the bundle, compressed or not.
struct ParsedFile {
  BundleFileInfo info;
  std::string_view stored;
};

using Sink = std::function<bool(std::string_view)>;

// Always returns at least one part. "a/b" gives a and b, while "a/" gives a and an empty part,
// which IsSafeBundlePath rejects.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

// Two files must not claim the same path, nor one file a folder of another's path.
bool PathsConflict(const std::vector<ParsedFile>& files, std::string& error) {
  // Comparison is exact, so paths that differ only in case do not conflict. The views point into
  // the files' paths, which stay put because files is const.
  std::set<std::string_view> paths;
  std::set<std::string_view> folders;
  for (const auto& f : files) {
    std::string_view path = f.info.path;
    if (!paths.insert(path).second) {
      error = "runtime bundle holds " + f.info.path + " twice";
      return true;
    }
    // Collects every prefix that ends before a slash: a/b/c adds a and a/b.
    for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
      folders.insert(path.substr(0, slash));
  }
  for (auto folder : folders) {
    // A file named lib next to lib/x.so is reported, since lib cannot be created both as a file
    // and as a folder.
    if (paths.count(folder)) {
      error = "runtime bundle holds " + std::string(folder) + " both as a file and as a folder";
      return true;
    }
  }
  return false;
}

bool ParseFileHeader(platform::ByteCursor& cursor, ParsedFile& file, std::string& error) {
  uint16_t pathLength = 0;
  uint16_t method = 0;
  std::string_view path;
  BundleFileInfo& info = file.info;
  // Fields are read in header order, and any read past the end counts as truncation.
  if (!cursor.Read(pathLength) || !cursor.Read(method) || !cursor.Read(info.mode) || !cursor.Read(info.size) ||
      !cursor.Read(info.storedSize) || !cursor.Read(info.crc32) || !cursor.ReadBytes(pathLength, path)) {
    error = "runtime bundle is truncated";
    return false;
  }
  if (!IsSafeBundlePath(path)) {
    error = "runtime bundle holds an unsafe path";
    return false;
  }
  info.path = std::string(path);
  // Values above kDeflated are unknown methods; the check comes before the cast into the enum.
  if (method > static_cast<uint16_t>(BundleMethod::kDeflated)) {
    error = "runtime bundle uses an unknown method for " + info.path;
    return false;
  }
  info.method = static_cast<BundleMethod>(method);
  // Only whether any execute bit is set is kept, so no other permission bits from the bundle reach
  // the files written.
  info.mode = (info.mode & 0111) ? 0755 : 0644;
  if (info.method == BundleMethod::kStored && info.storedSize != info.size) {
    error = "runtime bundle gives two sizes for the stored file " + info.path;
    return false;
  }
  // Comparing with Remaining first keeps the cast to size_t from dropping the high bits of a
  // 64-bit size.
  if (info.storedSize > cursor.Remaining() || !cursor.ReadBytes(static_cast<size_t>(info.storedSize), file.stored)) {
    error = "runtime bundle is truncated in " + info.path;
    return false;
  }
  return true;
}

bool ParseBundle(std::string_view bundle, std::vector<ParsedFile>& files, std::string& error) {
  platform::ByteCursor cursor(bundle);
  std::string_view magic;
  uint32_t version = 0;
  uint32_t count = 0;
  if (!cursor.ReadBytes(kBundleMagic.size(), magic) || magic != kBundleMagic) {
    error = "not a runtime bundle";
    return false;
  }
  if (!cursor.Read(version) || !cursor.Read(count)) {
    error = "runtime bundle is truncated";
    return false;
  }
  if (version != kBundleFormatVersion) {
    error = "unsupported runtime bundle version " + std::to_string(version);
    return false;
  }
  // Each file needs at least 28 bytes, so a count larger than the rest of the bundle allows is
  // rejected before reserve can allocate for it.
  if (count > cursor.Remaining() / kFileHeaderSize) {
    error = "runtime bundle is truncated";
    return false;
  }
  files.clear();
  files.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    ParsedFile file;
    if (!ParseFileHeader(cursor, file, error)) return false;
    files.push_back(std::move(file));
  }
  // Bytes after the last file mean the count or a size is wrong.
  if (cursor.Remaining() != 0) {
    error = "runtime bundle has trailing bytes";
    return false;
  }
  // Paths are checked for conflicts only after every header has parsed.
  return !PathsConflict(files, error);
}

// counted tracks the output size and CRC. Once output passes the declared size it returns false,
// so that output is not handed to the sink.
bool Inflate(const ParsedFile& file, const Sink& sink, uint64_t& produced, uint32_t& crc, std::string& error) {
  auto counted = [&](std::string_view piece) {
    produced += piece.size();
    if (produced > file.info.size) return false;
    crc = platform::Crc32(piece, crc);
    return sink(piece);
  };
  const platform::InflateResult result = platform::InflateStream(file.stored, counted);
  // The stream must finish and use every stored byte; extra bytes after the deflate data count as
  // damage.
  if (result.end != platform::InflateEnd::kComplete || result.consumed != file.stored.size()) {
    // A sink that failed has already set error, and its message is kept.
    if (error.empty()) error = "runtime bundle file " + file.info.path + " is damaged";
    return false;
  }
  return true;
}

// Unpacks one file through `sink`, checking its size and checksum.
bool Expand(const ParsedFile& file, const Sink& sink, std::string& error) {
  // error is cleared so that a message set by the sink during the copy can be detected afterwards.
  error.clear();
  uint64_t produced = 0;
  uint32_t crc = 0;
  if (file.info.method == BundleMethod::kStored) {
    for (size_t pos = 0; pos < file.stored.size(); pos += kChunk) {
      std::string_view piece = file.stored.substr(pos, kChunk);
      crc = platform::Crc32(piece, crc);
      // On a failing sink the piece is not counted. produced then falls short, so the size check
      // fails even if the sink set no error.
      if (!sink(piece)) break;
      produced += piece.size();
    }
  } else if (!Inflate(file, sink, produced, crc, error)) {
    return false;
  }
  if (!error.empty()) return false;
  // Both checks apply to the uncompressed bytes, for either method.
  if (produced != file.info.size || crc != file.info.crc32) {
    error = "runtime bundle file " + file.info.path + " is damaged (size or checksum does not match)";
    return false;
  }
  return true;
}

// Feeds the input in 256 KiB slices and collects the output one buffer at a time. Z_FINISH is
// passed once the last slice has been handed over, and the loop runs until deflate reports the
// stream end. Empty input finishes on the first call.
std::string Deflate(std::string_view bytes) {
  z_stream zs{};
  deflateInit(&zs, Z_DEFAULT_COMPRESSION);
  std::string out;
  std::string buffer(kChunk, '\0');
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (zs.avail_in == 0 && !bytes.empty()) {
      size_t n = std::min(bytes.size(), kChunk);
      // zlib's input pointer is not const, but deflate only reads through it.
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
      zs.avail_in = static_cast<uInt>(n);
      bytes.remove_prefix(n);
    }
    zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
    zs.avail_out = static_cast<uInt>(buffer.size());
    rc = deflate(&zs, bytes.empty() ? Z_FINISH : Z_NO_FLUSH);
    out.append(buffer.data(), buffer.size() - zs.avail_out);
  }
  deflateEnd(&zs);
  return out;
}

// Returns false when the file cannot be opened or a read fails hard. Binary mode keeps the bytes
// unchanged.
bool ReadWholeFile(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The uncompressed size and the CRC of the original bytes are stored either way, and Expand checks
// both.
void AppendFile(std::string& bundle, const std::string& path, const std::string& bytes, bool executable) {
  std::string deflated = Deflate(bytes);
  // Deflates only when the result is strictly smaller. An incompressible file is stored as is, so
  // its stored size equals its size, as ParseFileHeader requires.
  bool deflate = deflated.size() < bytes.size();
  platform::PutLittleEndian<uint16_t>(bundle, static_cast<uint16_t>(path.size()));
  platform::PutLittleEndian<uint16_t>(bundle,
                                      static_cast<uint16_t>(deflate ? BundleMethod::kDeflated : BundleMethod::kStored));
  platform::PutLittleEndian<uint32_t>(bundle, executable ? 0755 : 0644);
  platform::PutLittleEndian<uint64_t>(bundle, bytes.size());
  platform::PutLittleEndian<uint64_t>(bundle, deflate ? deflated.size() : bytes.size());
  platform::PutLittleEndian<uint32_t>(bundle, platform::Crc32(bytes));
  bundle += path;
  bundle += deflate ? deflated : bytes;
}

// Makes each folder of `relative` under `root`, refusing symbolic links and non-folders.
bool MakeFolders(const fs::path& root, const std::vector<std::string_view>& folders, fs::path& made,
                 std::string& error) {
  // lstat does not follow links, so a symbolic link, even one to a folder, fails as being in the
  // way. On return, made is the deepest folder, the one the file goes in.
  made = root;
  for (auto part : folders) {
    made /= std::string(part);
    struct stat st {};
    if (::lstat(made.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      error = made.string() + " is in the way (not a folder)";
      return false;
    }
    if (::mkdir(made.c_str(), 0755) != 0) {
      error = "cannot create " + made.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool WriteOne(const ParsedFile& file, const fs::path& destDir, std::string& error) {
  // SplitPath gives at least one part, so back() exists. The last part is the file name and the
  // rest are its folders.
  std::vector<std::string_view> parts = SplitPath(file.info.path);
  std::string leaf(parts.back());
  parts.pop_back();
  fs::path folder;
  if (!MakeFolders(destDir, parts, folder, error)) return false;
  fs::path target = folder / leaf;
  fs::path part = folder / (leaf + kPartSuffix);
  ::unlink(part.c_str());
  // The mode is 0755 or 0644, as ParseFileHeader leaves it, and the process umask still applies.
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, file.info.mode);
  if (fd < 0) {
    error = "cannot create " + part.string() + ": " + std::strerror(errno);
    return false;
  }
  // Loops over short writes and retries on EINTR. On failure it sets error, which Expand then
  // keeps.
  Sink toFile = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = "cannot write " + part.string() + ": " + std::strerror(errno);
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  };
  bool ok = Expand(file, toFile, error);
  // A close error is reported only when nothing failed before, which keeps the first message.
  if (::close(fd) != 0 && ok) {
    error = "cannot write " + part.string() + ": " + std::strerror(errno);
    ok = false;
  }
  // rename replaces the target in one step, so the target never holds a partly written file.
  if (ok && ::rename(part.c_str(), target.c_str()) != 0) {
    error = "cannot rename " + part.string() + " to " + target.string() + ": " + std::strerror(errno);
    ok = false;
  }
  // The temporary file is removed on every failure after it was created.
  if (!ok) ::unlink(part.c_str());
  return ok;
}

}  // namespace

// Rejects control bytes, DEL and backslashes, and any part that is empty, "." or "..", or longer
// than 255. A leading slash gives an empty first part, so absolute paths fail, as does a/../b.
bool IsSafeBundlePath(std::string_view path) {
  if (path.empty() || path.size() > kMaxPathLength) return false;
  for (char c : path) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '\\') return false;
  }
  for (auto part : SplitPath(path)) {
    if (part.empty() || part == "." || part == ".." || part.size() > kMaxComponentLength) return false;
  }
  return true;
}

bool BuildRuntimeBundle(const fs::path& dir, std::string& bundle, std::string& error, BundleStats* stats) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    error = "runtime folder " + dir.string() + " does not exist";
    return false;
  }
  std::vector<std::pair<std::string, fs::path>> files;
  // The error code stops the walk at the first failure, which is reported below rather than
  // thrown.
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Only regular files are stored. Folders exist only through paths, so an empty folder is not
    // kept.
    if (!it->is_regular_file(ec)) continue;
    std::string relative = fs::relative(it->path(), dir, ec).generic_string();
    if (ec) break;
    if (!IsSafeBundlePath(relative)) {
      error = "cannot store the file name " + relative;
      return false;
    }
    files.emplace_back(relative, it->path());
  }
  if (ec) {
    error = "cannot read the runtime folder " + dir.string() + ": " + ec.message();
    return false;
  }
  if (files.empty()) {
    error = "runtime folder " + dir.string() + " holds no files";
    return false;
  }
  // Sorting by relative path makes the bundle's order independent of the order in which the folder
  // is listed.
  std::sort(files.begin(), files.end());
  bundle.assign(kBundleMagic);
  platform::PutLittleEndian<uint32_t>(bundle, kBundleFormatVersion);
  platform::PutLittleEndian<uint32_t>(bundle, static_cast<uint32_t>(files.size()));
  uint64_t total = 0;
  for (const auto& [relative, path] : files) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
      error = "cannot read " + path.string();
      return false;
    }
    auto perms = fs::status(path, ec).permissions();
    // Any of the three execute bits marks the file as executable.
    bool executable =
        (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
    AppendFile(bundle, relative, bytes, executable);
    total += bytes.size();
  }
  // stats, when given, receives the file count, the sum of uncompressed sizes and the bundle size.
  if (stats) *stats = BundleStats{files.size(), total, bundle.size()};
  return true;
}

// Reads only the headers; no file is decompressed or checksummed.
bool ListRuntimeBundle(std::string_view bundle, std::vector<BundleFileInfo>& files, std::string& error) {
  std::vector<ParsedFile> parsed;
  if (!ParseBundle(bundle, parsed, error)) return false;
  files.clear();
  for (auto& f : parsed) files.push_back(std::move(f.info));
  return true;
}

// Expands every file into a sink that keeps nothing, so sizes and checksums are checked without
// writing anything.
bool CheckRuntimeBundle(std::string_view bundle, std::string& error) {
  std::vector<ParsedFile> files;
  if (!ParseBundle(bundle, files, error)) return false;
  Sink discard = [](std::string_view) { return true; };
  for (const auto& f : files)
    if (!Expand(f, discard, error)) return false;
  return true;
}

bool UnpackRuntimeBundle(std::string_view bundle, const fs::path& destDir, std::string& error) {
  std::vector<ParsedFile> files;
  // The whole bundle is parsed before anything is written, so a malformed bundle creates no files.
  if (!ParseBundle(bundle, files, error)) return false;
  std::error_code ec;
  fs::create_directories(destDir, ec);
  if (ec || !fs::is_directory(destDir)) {
    error = "cannot create " + destDir.string() + (ec ? ": " + ec.message() : "");
    return false;
  }
  // Files are written in bundle order. The first failure stops the rest, and files already written
  // stay in place.
  for (const auto& f : files)
    if (!WriteOne(f, destDir, error)) return false;
  return true;
}

}  // namespace lf::projector
