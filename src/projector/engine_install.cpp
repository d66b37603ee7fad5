/*
 * Puts a carried engine into the user's data folder and checks it. UnpackCarriedEngine reads the
 * resource in 1 MiB chunks, checksums every byte, drops the header bytes and pipes the rest
 * through a zstd decompressor into an EngineUnpacker writing a staging folder; InstallEngine and
 * ReinstallEngine hand that step to InstallStaged and ReplaceStaged. The flock helpers hold a lock
 * file per engine, and RegisterEngine recomputes each listed file's size and CRC-32 before writing
 * the manifest by rename.
 */
#include "projector/engine_install.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/zlib_stream.h"
#include "platform/zstd_stream.h"
#include "projector/staged_install.h"

namespace lf::projector {

namespace fs = std::filesystem;

namespace {

constexpr size_t kReadChunk = 1u << 20;

// Streams the compressed engine from the resource into `staging`.
bool UnpackCarriedEngine(const ResourceReader& reader, const ResourceEntry& entry, const EngineHeader& header,
                         const fs::path& staging, std::string& error) {
  EngineUnpacker unpacker(header, staging);
  platform::ZstdDecompressor decompressor;
  // The unpacker writes its message into `error`, kept apart from the decompressor's `why`, so the
  // failure handler can tell which side stopped.
  auto toFiles = [&](std::string_view bytes) { return unpacker.Feed(bytes, error); };
  std::string chunk;
  uint32_t crc = 0;
  // `at` advances by what was read; the entry's CRC-32 covers the whole entry, header included.
  for (uint64_t at = 0; at < entry.size; at += chunk.size()) {
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kReadChunk, entry.size - at));
    if (!reader.ReadEntryPart(entry, at, length, chunk)) {
      error = "cannot read the engine from the program file";
      return false;
    }
    crc = platform::Crc32(chunk, crc);
    std::string_view payload(chunk);
    // Chunks wholly inside the header add nothing, and the one spanning its end loses the header
    // part: with a 50-byte header only the first chunk is trimmed, by 50 bytes.
    if (at < header.payloadOffset) payload.remove_prefix(std::min<uint64_t>(payload.size(), header.payloadOffset - at));
    std::string why;
    if (!decompressor.Feed(payload, toFiles, why)) {
      // A stream damaged on its way can decompress to records that do not fit before zstd
      // notices; what the files say is then damage too, but a write that failed is not.
      if (error.empty() || unpacker.Damaged()) error = "the engine is damaged (" + (error.empty() ? why : error) + ")";
      return false;
    }
  }
  // Checked after every byte is read, so a resource cut short also fails here when its zstd frame
  // stopped mid-way.
  if (crc != entry.crc32 || !decompressor.AtFrameEnd()) {
    error = "the engine is damaged (checksum does not match)";
    return false;
  }
  if (!unpacker.Finish(error)) {
    if (unpacker.Damaged()) error = "the engine is damaged (" + error + ")";
    return false;
  }
  // Renamed into place, a folder without the player would be taken for an interrupted install.
  if (!LooksLikeEngine(staging)) {
    error = "the engine is damaged (it holds no " + std::string(kEnginePlayer) + ")";
    return false;
  }
  return true;
}

bool LockAs(int fd, int operation) {
  // Retries on EINTR; any other error, EWOULDBLOCK under LOCK_NB included, is false.
  while (::flock(fd, operation) != 0)
    if (errno != EINTR) return false;
  return true;
}

std::string Hex8(uint32_t value) {
  static const char digits[] = "0123456789abcdef";
  std::string text(8, '0');
  // Fills from the right, one nibble per step: 0x1A2B gives "00001a2b".
  for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = digits[value & 0xF];
  return text;
}

bool FileMatches(const fs::path& path, const EngineFile& expected) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string buffer(kReadChunk, '\0');
  uint64_t size = 0;
  uint32_t crc = 0;
  // At end of file read sets failbit with a partial gcount, which is still counted; only badbit
  // means an I/O error.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<size_t>(in.gcount());
    crc = platform::Crc32(std::string_view(buffer.data(), got), crc);
    size += got;
  }
  return !in.bad() && size == expected.size && crc == expected.crc32;
}

}  // namespace

fs::path EngineRootFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // Relative values are ignored, as the XDG base directory rules require.
  if (data && *data == '/') return fs::path(data) / "lumenforge/engine";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return fs::path(home) / ".local/share/lumenforge/engine";
  return {};
}

bool LooksLikeEngine(const fs::path& dir) {
  std::error_code ec;
  // A failed status query leaves `ec` set and counts as not a file.
  return fs::is_regular_file(dir / kEngineFileList, ec) && fs::is_regular_file(dir / kEnginePlayer, ec);
}

bool IsRegisteredEngine(const fs::path& dir) {
  std::error_code ec;
  return LooksLikeEngine(dir) && fs::is_regular_file(dir / kEngineManifest, ec);
}

int HoldEngineLockShared(const fs::path& lockFile, std::string& error) {
  std::error_code ec;
  fs::create_directories(lockFile.parent_path(), ec);
  // No O_CLOEXEC: the player started in this process's place keeps holding it.
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  if (fd < 0 || !LockAs(fd, LOCK_SH)) {
    error = "cannot lock " + lockFile.string() + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

bool TryEngineLockExclusive(int fd) { return LockAs(fd, LOCK_EX | LOCK_NB); }

void ShareEngineLock(int fd) { LockAs(fd, LOCK_SH); }

bool InstallEngine(const ResourceReader& reader, const ResourceEntry& entry, const EngineHeader& header,
                   const fs::path& dir, std::string& error) {
  auto unpack = [&](const fs::path& staging, std::string& e) {
    return UnpackCarriedEngine(reader, entry, header, staging, e);
  };
  if (InstallStaged(dir, unpack, LooksLikeEngine, error)) return true;
  // A fallback when the staging step failed without saying why.
  if (error.empty()) error = "cannot install the engine in " + dir.string();
  return false;
}

bool ReinstallEngine(const ResourceReader& reader, const ResourceEntry& entry, const EngineHeader& header,
                     const fs::path& dir, std::string& error) {
  auto unpack = [&](const fs::path& staging, std::string& e) {
    return UnpackCarriedEngine(reader, entry, header, staging, e);
  };
  return ReplaceStaged(dir, unpack, error);
}

bool RegisterEngine(const fs::path& dir, std::string& error) {
  std::vector<EngineFile> files;
  if (!ReadEngineFileList(dir, files, error)) return false;
  std::string manifest;
  for (const EngineFile& f : files) {
    if (!FileMatches(dir / f.path, f)) {
      error = "the engine's file " + (dir / f.path).string() + " is missing or damaged";
      return false;
    }
    // Rebuilt from the checked entries in the file list's own line form.
    manifest += f.path + "\t" + std::to_string(f.size) + "\t" + Hex8(f.crc32) + "\n";
  }
  // Written beside it and renamed, so IsRegisteredEngine never sees a half-written manifest.
  const fs::path part = dir / (std::string(kEngineManifest) + ".part");
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  out << manifest;
  out.close();
  if (!out || ::rename(part.c_str(), (dir / kEngineManifest).c_str()) != 0) {
    error = "cannot write the manifest in " + dir.string();
    ::unlink(part.c_str());
    return false;
  }
  return true;
}

}  // namespace lf::projector
