/*
 * Answers reads of the emulated registry by putting the store in front of the system's values: a
 * key or value found in the store wins, and the system's is used only where the store has none.
 * Name listings keep the store's spelling and order, then add each system name not already present
 * when case-folded. The free helpers build on these reads to give the movie's storage key,
 * shell-folder paths, file associations and ";"-joined name lists.
 */
#include "system/registry/registry.h"

#include <algorithm>

#include "bridge/arguments.h"
#include "platform/paths.h"

namespace lf::system::registry {

namespace {

// Appends each name of `more` whose case-folded form matches no entry of `names`, so {"Foo"}
// merged with {"FOO", "Bar"} gives {"Foo", "Bar"}.
void MergeFolded(std::vector<std::string>& names, const std::vector<std::string>& more) {
  for (const std::string& name : more) {
    const std::string folded = FoldCase(name);
    const bool known =
        std::any_of(names.begin(), names.end(), [&](const std::string& n) { return FoldCase(n) == folded; });
    if (!known) names.push_back(name);
  }
}

}  // namespace

bool Registry::KeyExists(Root root, const KeyNames& key) {
  return store_.KeyExists(root, key) || system_.HasKey(root, key);
}

std::optional<Value> Registry::GetValue(Root root, const KeyNames& key, const std::string& name) {
  // A stored value hides the system's value of the same name, even when their types differ.
  if (auto stored = store_.GetValue(root, key, name)) return stored;
  return system_.Get(root, key, name);
}

std::vector<std::string> Registry::SubkeyNames(Root root, const KeyNames& key) {
  std::vector<std::string> names = store_.SubkeyNames(root, key);
  MergeFolded(names, system_.SubkeyNames(root, key));
  return names;
}

std::vector<std::string> Registry::ValueNames(Root root, const KeyNames& key) {
  std::vector<std::string> names;
  for (const NamedValue& v : store_.Values(root, key)) names.push_back(v.name);
  MergeFolded(names, system_.ValueNames(root, key));
  return names;
}

KeyNames ShellFoldersKey() {
  return {"Software", "Microsoft", "Windows", "CurrentVersion", "Explorer", "Shell Folders"};
}

// An empty string value counts as no folder, so the result is "" rather than a converted empty
// path.
std::string ShellFolder(Registry& registry, const std::string& name) {
  const std::optional<Value> value = registry.GetValue(Root::kCurrentUser, ShellFoldersKey(), name);
  if (!value || !value->IsString() || value->text.empty()) return "";
  return platform::NativePath(value->text);
}

KeyNames MovieStorageKey(const std::string& caption) {
  KeyNames key = {"Software"};
  size_t start = 0;
  // Splits the caption at backslashes and drops empty pieces: "My Game\\\\v2" gives {"Software",
  // "My Game", "v2"}, and an empty caption gives {"Software"}.
  while (start <= caption.size()) {
    size_t end = caption.find('\\', start);
    if (end == std::string::npos) end = caption.size();
    if (end > start) key.push_back(caption.substr(start, end - start));
    start = end + 1;
  }
  return key;
}

std::string Association(Registry& registry, const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  // The extension is taken from the last dot of the base name only, so "C:\\a.b\\file" has none
  // and gives "".
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos) return "";
  const auto defaultText = [&](const std::string& path) -> std::string {
    const auto key = SplitKeyPath(path);
    // A missing key or a path with an empty name yields "" rather than a system default.
    if (!key || !registry.KeyExists(Root::kClassesRoot, *key)) return "";
    const auto value = registry.GetValue(Root::kClassesRoot, *key, "");
    return value && value->IsString() ? value->text : "";
  };
  // For "notes.txt" this reads the default value of HKCR\\.txt, a type such as "txtfile", whose
  // "Shell\\Open\\Command" default value is then read.
  const std::string type = defaultText(base.substr(dot));
  if (type.empty()) return "";
  const std::string command = defaultText(type + "\\Shell\\Open\\Command");
  // Takes field 2 of the command line when it is split at double quotes.
  return std::string(bridge::GetField(command, '"', 2));
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    if (!out.empty()) out += ';';
    out += name;
  }
  return out;
}

}  // namespace lf::system::registry
