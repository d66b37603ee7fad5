#pragma once
// Packing an engine folder (the build's `engine/`) into the resource a standalone projector
// carries. Compressing the whole engine well takes minutes, so the part that changes only with
// the system's libraries (everything but the player) is compressed once into a frame of its own
// and kept in a cache folder; a later pack compresses only the player.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace lf::projector {

// What the build writes into the engine folder's engine.info: "version=..." and "libc=...".
struct EngineInfo {
  std::string version;
  std::string libc;
};
bool ReadEngineInfo(const std::filesystem::path& dir, EngineInfo& info, std::string& error);

struct EnginePackOptions {
  std::filesystem::path cacheFolder;  // empty: compress everything every time
  int level = 19;
  // How far compressing has come, in bytes of the folder's files.
  std::function<void(uint64_t done, uint64_t total)> progress;
};

struct EnginePackStats {
  std::string id;
  std::string libc;
  size_t files = 0;
  uint64_t bytes = 0;   // the files' total size
  bool cached = false;  // the seldom-changing part came from the cache
};

// Packs every regular file under `dir` (which holds engine.info and the player) into `resource`.
bool PackEngine(const std::filesystem::path& dir, const EnginePackOptions& options, std::string& resource,
                EnginePackStats& stats, std::string& error);

}  // namespace lf::projector
