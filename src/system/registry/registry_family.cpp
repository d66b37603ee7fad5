/*
 * Registers the registry and environment commands on a command table and carries them out over one
 * Registry, which Reg() creates on first use. Each handler reads its arguments from the command
 * context by position and writes its result to a later position. Most failures throw
 * std::runtime_error with the message text. The typed loads and saves need a root code "1" to "5",
 * the key commands fall back to the current user, and savetoreg and loadfromreg work on the key
 * named after the window caption.
 */
#include "system/registry/registry_family.h"

#include <algorithm>
#include <stdexcept>

#include "bridge/arguments.h"
#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "platform/environment.h"

namespace lf::system::registry {

namespace {

using bridge::CommandContext;

// The typed reads and writes know the codes "1" to "5" only.
std::optional<Root> RootCode(const std::string& code) {
  // Only one character from '1' to '5' is accepted; the cast relies on Root's values 1 to 5
  // matching those digits, so "2" gives Root::kCurrentUser, while "02" or "6" give nullopt.
  if (code.size() != 1 || code[0] < '1' || code[0] > '5') return std::nullopt;
  return static_cast<Root>(code[0] - '0');
}

std::string WithoutLeadingBackslash(std::string path) {
  // Only one backslash is removed, so a path starting "\\\\" keeps an empty first name that
  // SplitKeyPath rejects.
  if (!path.empty() && path[0] == '\\') path.erase(0, 1);
  return path;
}

[[noreturn]] void CannotRead(const std::string& path) {
  throw std::runtime_error("Unable to open key \"" + path + "\" for read");
}

}  // namespace

Registry& RegistryFamily::Reg() {
  // The store file is chosen at the first call, and every later command shares this instance.
  if (!registry_) registry_ = std::make_unique<Registry>(storeFile_.empty() ? DefaultStoreFile() : storeFile_);
  return *registry_;
}

void RegistryFamily::LoadTyped(CommandContext& ctx, Read kind) {
  const std::string code = ctx.Value(1);
  const std::string path = WithoutLeadingBackslash(ctx.Value(2));
  const std::string name = ctx.Value(3);
  const auto root = RootCode(code);
  // An unknown root code is not an error: the result is simply "".
  if (!root) return ctx.SetResult(4, "");
  const auto key = SplitKeyPath(path);
  if (!key || !Reg().KeyExists(*root, *key)) CannotRead(path);
  const auto value = Reg().GetValue(*root, *key, name);
  // A string read needs a string type, and both int and bool reads need a dword, so a mismatch
  // throws like a missing value.
  if (!value || value->IsString() != (kind == Read::kString))
    throw std::runtime_error("Unable to open key \"" + path + "\" and access value \"" + name + "\"");
  switch (kind) {
    // The text is cut at its first NUL character: "ab\\0cd" reads as "ab".
    case Read::kString: return ctx.SetResult(4, value->text.substr(0, value->text.find('\0')));
    case Read::kInt: return ctx.SetResult(4, std::to_string(value->number));
    // Any nonzero dword reads as "True", so 12 gives "True".
    case Read::kBool: return ctx.SetResult(4, value->number != 0 ? "True" : "False");
  }
}

void RegistryFamily::SaveTyped(CommandContext& ctx, bool number) {
  const std::string code = ctx.Value(1);
  const std::string path = WithoutLeadingBackslash(ctx.Value(2));
  const std::string name = ctx.Value(3);
  // The value is built before the root is checked, and an unknown root makes the save a silent
  // no-op.
  const Value value = number ? Value::Dword(ctx.LenientInt(4)) : Value::String(ctx.Value(4));
  const auto root = RootCode(code);
  if (!root) return;
  const auto key = SplitKeyPath(path);
  // SetValue needs the key to exist already, so a missing key also throws this write error.
  if (!key || Reg().Writable().SetValue(*root, *key, name, value) != Store::Write::kOk)
    throw std::runtime_error("Unable to open key \"" + path + "\" for write");
}

void RegistryFamily::SaveToReg(CommandContext& ctx) {
  const std::string name = ctx.Value(1);
  const std::string text = ctx.Value(2);
  const KeyNames key = MovieStorageKey(services_.window.Caption());
  // The key and any missing parents are created together with the value, so a new caption needs no
  // prior setup.
  switch (Reg().Writable().CreateKeyAndSetValue(Root::kCurrentUser, key, name, Value::String(text))) {
    case Store::Write::kOk: return;
    case Store::Write::kNoKey:
    // kNoKey is treated like a failed key creation.
    case Store::Write::kKeyFailed: throw std::runtime_error("Failed to create key " + JoinKeyPath(key));
    case Store::Write::kValueFailed: throw std::runtime_error("Failed to set data for '" + name + "'");
  }
}

void RegistryFamily::LoadFromReg(CommandContext& ctx) {
  const std::string name = ctx.Value(1);
  const KeyNames key = MovieStorageKey(services_.window.Caption());
  const auto value = Reg().GetValue(Root::kCurrentUser, key, name);
  // A missing value reads as "", while a dword value throws.
  if (value && !value->IsString()) throw std::runtime_error("Invalid data type for '" + name + "'");
  ctx.SetResult(2, value ? value->text : "");
}

// The four key commands take any code but "1" to "5" as HKEY_CURRENT_USER.
void RegistryFamily::KeyCommand(CommandContext& ctx, const char* word) {
  const Root root = RootCode(ctx.Value(1)).value_or(Root::kCurrentUser);
  const std::string path = WithoutLeadingBackslash(ctx.Value(2));
  const auto key = SplitKeyPath(path);
  // A malformed path counts as a missing key.
  const bool exists = key && Reg().KeyExists(root, *key);
  const std::string_view command(word);
  // regkeyexists never throws; the other three commands throw when the key is missing.
  if (command == "regkeyexists") return ctx.SetBoolResult(3, exists);
  if (!exists) CannotRead(path);
  if (command == "reggetkeynames") return ctx.SetResult(3, JoinNames(Reg().SubkeyNames(root, *key)));
  if (command == "reggetvaluenames") return ctx.SetResult(3, JoinNames(Reg().ValueNames(root, *key)));
  // reghassubkeys is true when the merged subkey list of store and system is not empty.
  ctx.SetBoolResult(3, !Reg().SubkeyNames(root, *key).empty());
}

void RegistryFamily::RegisterCommands(bridge::CommandTable& table) {
  const auto family = bridge::kRegistryFamily;
  table.Register(family, "savetoreg", [this](CommandContext& ctx) { SaveToReg(ctx); });
  table.Register(family, "loadfromreg", [this](CommandContext& ctx) { LoadFromReg(ctx); });
  table.Register(family, "loadfromreg_str", [this](CommandContext& ctx) { LoadTyped(ctx, Read::kString); });
  table.Register(family, "loadfromreg_int", [this](CommandContext& ctx) { LoadTyped(ctx, Read::kInt); });
  table.Register(family, "loadfromreg_bool", [this](CommandContext& ctx) { LoadTyped(ctx, Read::kBool); });
  table.Register(family, "savetoreg_str", [this](CommandContext& ctx) { SaveTyped(ctx, false); });
  table.Register(family, "savetoreg_int", [this](CommandContext& ctx) { SaveTyped(ctx, true); });
  for (const char* word : {"regkeyexists", "reggetkeynames", "reggetvaluenames", "reghassubkeys"})
    table.Register(family, word, [this, word](CommandContext& ctx) { KeyCommand(ctx, word); });
  table.Register(family, "getenvvar", [](CommandContext& ctx) {
    const std::string name = ctx.Value(1);
    // An unset variable reads as "".
    ctx.SetResult(2, platform::EnvironmentValue(name).value_or(""));
  });
  table.Register(family, "setenvvar", [](CommandContext& ctx) {
    const std::string name = ctx.Value(1);
    platform::SetEnvironmentValue(name, ctx.Value(2));
  });
  table.Register(family, "getassociation", [this](CommandContext& ctx) {
    const std::string file = ctx.Value(1);
    ctx.SetResult(2, Association(Reg(), file));
  });
}

}  // namespace lf::system::registry
