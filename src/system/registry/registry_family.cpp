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
  if (code.size() != 1 || code[0] < '1' || code[0] > '5') return std::nullopt;
  return static_cast<Root>(code[0] - '0');
}

std::string WithoutLeadingBackslash(std::string path) {
  if (!path.empty() && path[0] == '\\') path.erase(0, 1);
  return path;
}

[[noreturn]] void CannotRead(const std::string& path) {
  throw std::runtime_error("Unable to open key \"" + path + "\" for read");
}

void MergeFolded(std::vector<std::string>& names, const std::vector<std::string>& more) {
  for (const std::string& name : more) {
    const std::string folded = FoldCase(name);
    const bool known = std::any_of(names.begin(), names.end(),
                                   [&](const std::string& n) { return FoldCase(n) == folded; });
    if (!known) names.push_back(name);
  }
}

}  // namespace

bool Registry::KeyExists(Root root, const KeyNames& key) {
  return store_.KeyExists(root, key) || system_.HasKey(root, key);
}

std::optional<Value> Registry::GetValue(Root root, const KeyNames& key, const std::string& name) {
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

KeyNames MovieStorageKey(const std::string& caption) {
  KeyNames key = {"Software"};
  size_t start = 0;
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
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos) return "";
  const auto defaultText = [&](const std::string& path) -> std::string {
    const auto key = SplitKeyPath(path);
    if (!key || !registry.KeyExists(Root::kClassesRoot, *key)) return "";
    const auto value = registry.GetValue(Root::kClassesRoot, *key, "");
    return value && value->IsString() ? value->text : "";
  };
  const std::string type = defaultText(base.substr(dot));
  if (type.empty()) return "";
  const std::string command = defaultText(type + "\\Shell\\Open\\Command");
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

Registry& RegistryFamily::Reg() {
  if (!registry_) registry_ = std::make_unique<Registry>(storeFile_.empty() ? DefaultStoreFile() : storeFile_);
  return *registry_;
}

void RegistryFamily::LoadTyped(CommandContext& ctx, Read kind) {
  const std::string code = ctx.Value(1);
  const std::string path = WithoutLeadingBackslash(ctx.Value(2));
  const std::string name = ctx.Value(3);
  const auto root = RootCode(code);
  if (!root) return ctx.SetResult(4, "");
  const auto key = SplitKeyPath(path);
  if (!key || !Reg().KeyExists(*root, *key)) CannotRead(path);
  const auto value = Reg().GetValue(*root, *key, name);
  if (!value || value->IsString() != (kind == Read::kString))
    throw std::runtime_error("Unable to open key \"" + path + "\" and access value \"" + name + "\"");
  switch (kind) {
    case Read::kString: return ctx.SetResult(4, value->text.substr(0, value->text.find('\0')));
    case Read::kInt: return ctx.SetResult(4, std::to_string(value->number));
    case Read::kBool: return ctx.SetResult(4, value->number != 0 ? "True" : "False");
  }
}

void RegistryFamily::SaveTyped(CommandContext& ctx, bool number) {
  const std::string code = ctx.Value(1);
  const std::string path = WithoutLeadingBackslash(ctx.Value(2));
  const std::string name = ctx.Value(3);
  const Value value = number ? Value::Dword(ctx.LenientInt(4)) : Value::String(ctx.Value(4));
  const auto root = RootCode(code);
  if (!root) return;
  const auto key = SplitKeyPath(path);
  if (!key || Reg().Writable().SetValue(*root, *key, name, value) != Store::Write::kOk)
    throw std::runtime_error("Unable to open key \"" + path + "\" for write");
}

void RegistryFamily::SaveToReg(CommandContext& ctx) {
  const std::string name = ctx.Value(1);
  const std::string text = ctx.Value(2);
  const KeyNames key = MovieStorageKey(services_.window.Caption());
  switch (Reg().Writable().CreateKeyAndSetValue(Root::kCurrentUser, key, name, Value::String(text))) {
    case Store::Write::kOk: return;
    case Store::Write::kNoKey:
    case Store::Write::kKeyFailed: throw std::runtime_error("Failed to create key " + JoinKeyPath(key));
    case Store::Write::kValueFailed: throw std::runtime_error("Failed to set data for '" + name + "'");
  }
}

void RegistryFamily::LoadFromReg(CommandContext& ctx) {
  const std::string name = ctx.Value(1);
  const KeyNames key = MovieStorageKey(services_.window.Caption());
  const auto value = Reg().GetValue(Root::kCurrentUser, key, name);
  if (value && !value->IsString()) throw std::runtime_error("Invalid data type for '" + name + "'");
  ctx.SetResult(2, value ? value->text : "");
}

// The four key commands take any code but "1" to "5" as HKEY_CURRENT_USER.
void RegistryFamily::KeyCommand(CommandContext& ctx, const char* word) {
  const Root root = RootCode(ctx.Value(1)).value_or(Root::kCurrentUser);
  const std::string path = WithoutLeadingBackslash(ctx.Value(2));
  const auto key = SplitKeyPath(path);
  const bool exists = key && Reg().KeyExists(root, *key);
  const std::string_view command(word);
  if (command == "regkeyexists") return ctx.SetBoolResult(3, exists);
  if (!exists) CannotRead(path);
  if (command == "reggetkeynames") return ctx.SetResult(3, JoinNames(Reg().SubkeyNames(root, *key)));
  if (command == "reggetvaluenames") return ctx.SetResult(3, JoinNames(Reg().ValueNames(root, *key)));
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
