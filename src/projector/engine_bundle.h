#pragma once
// The engine a standalone projector carries (resource "ENGINE"): the player with the libraries,
// plugins, browser process and resources it needs, as one zstd stream of file records behind a
// small header. docs/packing.md describes the layout.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lf::projector {

inline constexpr std::string_view kEngineResource = "ENGINE";
inline constexpr std::string_view kEngineMagic = "LFENGINE";
inline constexpr uint32_t kEngineFormatVersion = 1;
// Enough to hold any header ReadEngineHeader accepts.
inline constexpr size_t kMaxEngineHeaderSize = 1024;

// Files of an engine folder. The build writes the info file; an install writes the file list
// (path, size, CRC-32 of every file); the registration child checks the files against it and
// writes the manifest, after which the engine is used.
inline constexpr const char* kEngineInfoFile = "engine.info";
inline constexpr const char* kEngineFileList = "engine.files";
inline constexpr const char* kEngineManifest = "engine.manifest";
inline constexpr const char* kEnginePlayer = "bin/lumenforge-player";

struct EngineHeader {
  std::string id;    // the folder the engine installs into: VERSION-HASH
  std::string libc;  // the oldest C library version that loads every program in it, as "2.36"
  uint32_t files = 0;
  uint64_t bytes = 0;          // the files' total size once unpacked
  uint64_t payloadOffset = 0;  // where the compressed stream starts, from the resource's start
};

// The header as it is written at the start of the resource.
std::string RenderEngineHeader(const EngineHeader& header);
// Reads the header from the first bytes of an engine resource; false with `error` when they are
// no engine header, or a damaged one.
bool ReadEngineHeader(std::string_view head, EngineHeader& header, std::string& error);

// An engine id names a folder: letters, digits, '.', '-' and '_', not starting with a dot.
bool IsSafeEngineId(std::string_view id);

// The fixed part of a file record, then its path: u16 path length, u16 0, u32 mode, u64 size,
// u32 CRC-32 of the bytes. The file's bytes follow.
inline constexpr size_t kEngineRecordFixedSize = 20;
std::string EngineRecordHeader(std::string_view path, uint32_t mode, uint64_t size, uint32_t crc32);

struct EngineFile {
  std::string path;
  uint32_t mode = 0644;
  uint64_t size = 0;
  uint32_t crc32 = 0;
};

// Writes the files of the decompressed record stream into an empty folder as the bytes come in,
// checking each file's size and checksum and that no path is unsafe, reserved, given twice or in
// the way of another. A stream that fails part way leaves what it wrote: the caller unpacks into
// a staging folder and throws that away.
class EngineUnpacker {
 public:
  EngineUnpacker(const EngineHeader& header, std::filesystem::path dest);
  ~EngineUnpacker();
  EngineUnpacker(const EngineUnpacker&) = delete;
  EngineUnpacker& operator=(const EngineUnpacker&) = delete;

  bool Feed(std::string_view bytes, std::string& error);
  // Checks that the stream ended after the last file and writes the file list.
  bool Finish(std::string& error);
  // After a failure: true when the stream's content was wrong, false when writing failed.
  bool Damaged() const { return damaged_; }

 private:
  bool TakeRecordHeader(std::string& error);
  bool StartFile(std::string& error);
  bool WriteBody(std::string_view bytes, std::string& error);
  bool EndFile(std::string& error);

  EngineHeader header_;
  std::filesystem::path dest_;
  std::string pending_;  // a record header that came in pieces
  EngineFile current_;
  bool inBody_ = false;
  uint64_t written_ = 0;
  uint32_t crc_ = 0;
  int fd_ = -1;
  uint64_t total_ = 0;
  bool damaged_ = false;
  std::vector<EngineFile> done_;
};

// The file list an install writes, read back: one "path<TAB>size<TAB>crc32 (8 hex digits)" line
// per file. False with `error` when the list is missing or a line does not read.
bool ReadEngineFileList(const std::filesystem::path& dir, std::vector<EngineFile>& files, std::string& error);

}  // namespace lf::projector
