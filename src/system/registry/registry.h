#pragma once
// The emulated registry as the commands read it: the store, with the values the system would
// hold wherever the store has none.
#include <optional>
#include <string>
#include <vector>

#include "system/registry/store.h"
#include "system/registry/system_values.h"

namespace lf::system::registry {

// The store, with the system's values wherever the store has none.
class Registry {
 public:
  explicit Registry(std::string storeFile) : store_(std::move(storeFile)) {}

  bool KeyExists(Root root, const KeyNames& key);
  std::optional<Value> GetValue(Root root, const KeyNames& key, const std::string& name);
  std::vector<std::string> SubkeyNames(Root root, const KeyNames& key);
  std::vector<std::string> ValueNames(Root root, const KeyNames& key);
  Store& Writable() { return store_; }

 private:
  Store store_;
  SystemValues system_;
};

// "Software\<caption>": the key the movie's own values go to.
KeyNames MovieStorageKey(const std::string& caption);

// Explorer's "Shell Folders" key of the current user.
KeyNames ShellFoldersKey();

// The native path of the well-known folder `name` ("Favorites", "Desktop", "Startup") as the
// "Shell Folders" key gives it (the user's own value, else the system's); "" when there is none.
std::string ShellFolder(Registry& registry, const std::string& name);

// The program that opens files like `fileName`, as the association's command line gives it:
// the text between its first two double quotes, or the whole line when it has none.
std::string Association(Registry& registry, const std::string& fileName);

// Names joined with ";", empty ones left out.
std::string JoinNames(const std::vector<std::string>& names);

}  // namespace lf::system::registry
