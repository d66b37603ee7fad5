#pragma once
// The player runtime folder stored as one resource ("OCXRES"): a flat list of files, each
// with its relative path, permission bits, size, checksum and (usually deflated) bytes.
// docs/packing.md describes the layout.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lf::projector {

inline constexpr std::string_view kBundleMagic = "LFRTBNDL";
inline constexpr uint32_t kBundleFormatVersion = 1;

enum class BundleMethod : uint16_t { kStored = 0, kDeflated = 1 };

struct BundleFileInfo {
  std::string path;  // relative, '/' separated
  uint32_t mode = 0644;
  BundleMethod method = BundleMethod::kStored;
  uint64_t size = 0;        // bytes once unpacked
  uint64_t storedSize = 0;  // bytes in the bundle
  uint32_t crc32 = 0;       // of the unpacked bytes
};

struct BundleStats {
  size_t files = 0;
  uint64_t bytes = 0;        // total of the files
  uint64_t bundleBytes = 0;  // size of the bundle
};

// A relative path of non-empty components without "." or "..", backslashes, control
// characters, a leading '/' or a trailing '/'.
bool IsSafeBundlePath(std::string_view path);

// Packs every regular file under `dir` (symbolic links to files are followed, sorted by path).
bool BuildRuntimeBundle(const std::filesystem::path& dir, std::string& bundle, std::string& error,
                        BundleStats* stats = nullptr);

// Reads the headers of a bundle without unpacking anything: false with `error` for a damaged
// bundle or an unsafe path.
bool ListRuntimeBundle(std::string_view bundle, std::vector<BundleFileInfo>& files, std::string& error);

// Unpacks and checks every file in memory, writing nothing: the dry run of UnpackRuntimeBundle.
bool CheckRuntimeBundle(std::string_view bundle, std::string& error);

// Unpacks into `destDir` (created when missing). The whole index is checked before the first
// file is written; every file is written to a temporary name and renamed into place, and a
// symbolic link met on the way is refused rather than followed. A bundle that turns out
// damaged part way can leave the files before the damaged one in place, so callers that need
// all or nothing unpack into an empty staging folder and rename it.
bool UnpackRuntimeBundle(std::string_view bundle, const std::filesystem::path& destDir, std::string& error);

}  // namespace lf::projector
