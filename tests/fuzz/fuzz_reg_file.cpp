// The registry file reader (`lumenforge registry import`) over any file: it gives
// sections or a line-numbered error, never both; the sections it gives, written out again, read
// back the same; and once imported into a scratch store, every key touched exports to a file
// that reads back without error.
#include <unistd.h>

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "system/registry/reg_file.h"
#include "system/registry/store.h"

namespace {

namespace registry = lf::system::registry;
namespace fs = std::filesystem;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Imports touch a store only for files this small, which keeps the run fast.
constexpr size_t kMostSectionsImported = 8;
constexpr size_t kMostValuesImported = 32;

std::string Render(const std::vector<registry::RegSection>& sections) {
  std::string out = "Windows Registry Editor Version 5.00\n\n";
  for (const registry::RegSection& section : sections) {
    out += std::string(section.deleteKey ? "[-" : "[") + registry::FullKeyText(section.key) + "]\n";
    for (const auto& [name, value] : section.values) {
      if (value) {
        out += registry::ValueLine(name, *value) + "\n";
      } else {
        const std::string line = registry::ValueLine(name, registry::Value::String(""));  // name=""
        out += line.substr(0, line.size() - 2) + "-\n";
      }
    }
    out += "\n";
  }
  return out;
}

bool SameValue(const std::optional<registry::Value>& a, const std::optional<registry::Value>& b) {
  if (!a || !b) return !a && !b;
  return a->type == b->type && a->text == b->text && a->number == b->number;
}

bool SameSections(const std::vector<registry::RegSection>& a, const std::vector<registry::RegSection>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].key.root != b[i].key.root || a[i].key.key != b[i].key.key || a[i].deleteKey != b[i].deleteKey ||
        a[i].values.size() != b[i].values.size())
      return false;
    for (size_t v = 0; v < a[i].values.size(); ++v)
      if (a[i].values[v].first != b[i].values[v].first || !SameValue(a[i].values[v].second, b[i].values[v].second))
        return false;
  }
  return true;
}

// Qt SQL finds its drivers through the application object.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "fuzz_reg_file";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

std::string ScratchStoreFile() {
  static const fs::path folder = [] {
    const fs::path path = fs::temp_directory_path() / ("lf-fuzz-reg-" + std::to_string(::getpid()));
    fs::remove_all(path);
    return path;
  }();
  static const struct Remover {
    ~Remover() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } remover;
  std::error_code ec;
  fs::remove_all(folder, ec);  // a fresh store for every input
  return (folder / "registry.sqlite").string();
}

void CheckImport(const std::vector<registry::RegSection>& sections) {
  size_t values = 0;
  for (const auto& section : sections) values += section.values.size();
  if (sections.size() > kMostSectionsImported || values > kMostValuesImported) return;
  EnsureApplication();
  registry::Store store(ScratchStoreFile());
  registry::ImportSections(store, sections);
  for (const auto& section : sections) {
    const registry::RegParse exported = registry::ParseRegFile(registry::ExportKey(store, section.key, true));
    Check(exported.error.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const registry::RegParse parsed = registry::ParseRegFile(bytes);
  if (!parsed.error.empty()) {
    Check(parsed.sections.empty() && parsed.error.rfind("line ", 0) == 0);
    return 0;
  }
  const registry::RegParse again = registry::ParseRegFile(Render(parsed.sections));
  Check(again.error.empty() && SameSections(parsed.sections, again.sections));
  CheckImport(parsed.sections);
  return 0;
}
