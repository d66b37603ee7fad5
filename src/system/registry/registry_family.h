#pragma once
// The registry and environment commands: the movie's own storage key named after the window
// caption, typed access below the five roots, key listings, environment variables and file
// associations. All of them work on the emulated registry: the store plus the values the
// system would hold.
#include <memory>
#include <string>

#include "services/services.h"
#include "system/registry/registry.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::system::registry {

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
