// Fuzzes the settings record (split, checks, value parsers, render round trip) and the
// runtime bundle reader (headers, dry run, and unpacking into a scratch folder).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "projector/runtime_bundle.h"
#include "projector/settings_record.h"

namespace {

using namespace lf::projector;
namespace fs = std::filesystem;

void FuzzSettings(std::string_view text) {
  std::vector<std::string> lines = SplitSettingsRecord(text);
  CheckSettingsRecord(lines);
  for (const auto& line : lines) {
    ParseSettingsInteger(line);
    DecodeSettingsColour(line);
  }
  auto rendered = RenderSettingsRecord(lines);
  if (!rendered || SplitSettingsRecord(*rendered) != lines) __builtin_trap();
}

// A scratch folder for the whole run, removed when the fuzzer exits.
struct Scratch {
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "lf-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) abort();
    path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

const fs::path& ScratchFolder() {
  static const Scratch scratch;
  return scratch.path;
}

void FuzzBundle(std::string_view bytes) {
  std::string error;
  std::vector<BundleFileInfo> files;
  if (!ListRuntimeBundle(bytes, files, error)) return;
  for (const auto& f : files)
    if (!IsSafeBundlePath(f.path)) __builtin_trap();
  CheckRuntimeBundle(bytes, error);
  const fs::path out = ScratchFolder() / "out";
  UnpackRuntimeBundle(bytes, out, error);
  // Nothing may land beside the destination folder.
  for (const auto& entry : fs::directory_iterator(ScratchFolder()))
    if (entry.path() != out) __builtin_trap();
  std::error_code ec;
  fs::remove_all(out, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FuzzSettings(bytes);
  FuzzBundle(bytes);
  return 0;
}
