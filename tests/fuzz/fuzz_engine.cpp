// Fuzzes the install of a standalone projector's engine over the bytes of an ENGINE resource: the
// header, then the zstd stream of file records, installed as the launcher installs it (read from
// a projector in pieces, unpacked into a staging folder, renamed into place).
//
// A mutated header seldom keeps its CRC-32, so after reading the input as it is the harness
// writes the right checksum into the header and goes on, to reach the record parser. Whatever
// the records say, the install must leave either a complete engine holding exactly the files its
// header counts, or nothing at all; never a file outside its folder, and nothing in it but
// regular files and folders.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/little_endian.h"
#include "platform/zlib_stream.h"
#include "projector/engine_bundle.h"
#include "projector/engine_install.h"
#include "projector/resources.h"

namespace {

namespace fs = std::filesystem;
using namespace lf::projector;

// Larger engines only cost disk writes per input.
constexpr uint64_t kMaxEngineBytes = 4u << 20;

void RepairHeaderChecksum(std::string& engine) {
  constexpr size_t kSizeAt = 12;  // magic, version
  if (engine.size() < kSizeAt + 4) return;
  const uint32_t size = lf::platform::GetLittleEndian<uint32_t>(engine, kSizeAt);
  if (size < kSizeAt + 8 || size > engine.size()) return;
  std::string crc;
  lf::platform::PutLittleEndian<uint32_t>(crc, lf::platform::Crc32(std::string_view(engine).substr(0, size - 4)));
  engine.replace(size - 4, 4, crc);
}

fs::path MakeScratchRoot() {
  std::string pattern = (fs::temp_directory_path() / "fuzz_engine.XXXXXX").string();
  if (!::mkdtemp(pattern.data())) __builtin_trap();
  return pattern;
}

// One folder for the whole run, removed at exit (registered once the path exists, so that it is
// still there when the handler runs).
const fs::path& ScratchRoot() {
  static const fs::path root = MakeScratchRoot();
  [[maybe_unused]] static const int registered = std::atexit([] {
    std::error_code ec;
    fs::remove_all(ScratchRoot(), ec);
  });
  return root;
}

// What the install left: every file's size when it holds only regular files and folders.
bool OnlyFilesAndFolders(const fs::path& dir, uint64_t& files, uint64_t& bytes) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_symlink()) return false;
    if (entry.is_directory()) continue;
    if (!entry.is_regular_file()) return false;
    ++files;
    bytes += entry.file_size();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string engine(reinterpret_cast<const char*>(data), size);
  EngineHeader header;
  std::string error;
  ReadEngineHeader(engine, header, error);
  RepairHeaderChecksum(engine);
  if (!ReadEngineHeader(engine.substr(0, kMaxEngineHeaderSize), header, error)) return 0;
  if (header.bytes > kMaxEngineBytes) return 0;

  std::string projector =
      "\x7f"
      "ELF stub";
  if (!AppendResources(projector, {{std::string(kEngineResource), engine}}, error)) return 0;
  const ResourceReader reader = ResourceReader::FromView(projector);
  const ResourceEntry* entry = reader.Find(kEngineResource);
  if (!entry) __builtin_trap();

  const fs::path root = ScratchRoot() / "engine";
  fs::create_directories(root);
  const fs::path dir = root / header.id;
  const bool installed = InstallEngine(reader, *entry, header, dir, error);
  uint64_t files = 0, bytes = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    if (entry.path() != dir) __builtin_trap();  // beside the engine's folder: nothing
  }
  if (installed) {
    if (!OnlyFilesAndFolders(dir, files, bytes)) __builtin_trap();
    // The files the header counts, and the file list the install writes.
    const uint64_t list = fs::file_size(dir / kEngineFileList);
    if (files != uint64_t{header.files} + 1 || bytes != header.bytes + list) __builtin_trap();
    std::vector<EngineFile> listed;
    if (!ReadEngineFileList(dir, listed, error) || listed.size() != header.files) __builtin_trap();
  } else if (fs::exists(dir)) {
    __builtin_trap();  // half installed
  }
  fs::remove_all(root);
  return 0;
}
