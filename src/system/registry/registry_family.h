#pragma once
// The registry and environment commands: the movie's own storage key named after the window
// caption, typed access below the five roots, key listings, environment variables and file
// associations. All of them work on the emulated registry: the store plus the values the
// system would hold.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/services.h"
#include "system/registry/store.h"
#include "system/registry/system_values.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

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

// The program that opens files like `fileName`, as the association's command line gives it:
// the text between its first two double quotes, or the whole line when it has none.
std::string Association(Registry& registry, const std::string& fileName);

// Names joined with ";", empty ones left out.
std::string JoinNames(const std::vector<std::string>& names);

class RegistryFamily {
 public:
  // The store opens on first use, at `storeFile` or else DefaultStoreFile().
  explicit RegistryFamily(services::Services& services, std::string storeFile = "")
      : services_(services), storeFile_(std::move(storeFile)) {}

  void RegisterCommands(bridge::CommandTable& table);

 private:
  enum class Read { kString, kInt, kBool };
  Registry& Reg();
  void LoadTyped(bridge::CommandContext& ctx, Read kind);
  void SaveTyped(bridge::CommandContext& ctx, bool number);
  void SaveToReg(bridge::CommandContext& ctx);
  void LoadFromReg(bridge::CommandContext& ctx);
  void KeyCommand(bridge::CommandContext& ctx, const char* word);

  services::Services& services_;
  std::string storeFile_;
  std::unique_ptr<Registry> registry_;
};

}  // namespace lf::system::registry
