#pragma once
// The values the system would hold, synthesised read-only where the store has none: the user's
// "Shell Folders" from the XDG folders, the program-files folder, the registered owner, and the
// file associations of HKEY_CLASSES_ROOT from the freedesktop MIME data
// (".txt" -> "text/plain" -> "text/plain\Shell\Open\Command" = "<program>" "%1").
#include <optional>
#include <string>
#include <vector>

#include "system/registry/store.h"

namespace lf::system::registry {

class SystemValues {
 public:
  SystemValues();

  // Keys that exist only here (the association keys); the fixed values' keys are standard keys
  // of the store.
  bool HasKey(Root root, const KeyNames& key) const;
  std::optional<Value> Get(Root root, const KeyNames& key, const std::string& name) const;
  std::vector<std::string> SubkeyNames(Root root, const KeyNames& key) const;
  std::vector<std::string> ValueNames(Root root, const KeyNames& key) const;

 private:
  struct Fixed {
    Root root;
    std::string key;  // case-folded path
    std::string name;
    std::string value;
  };
  std::vector<Fixed> fixed_;
};

// The MIME type of files with `extension` (".txt", any case); "" when it is not known.
std::string MimeTypeForExtension(const std::string& extension);

}  // namespace lf::system::registry
