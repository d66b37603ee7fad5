// lumenforge registry: shows and changes the emulated registry that movies read and write, and
// moves it to and from a text file.
#include <QCoreApplication>
#include <iostream>
#include <iterator>
#include <sstream>

#include "lumenforge/cli.h"
#include "lumenforge/input_files.h"
#include "platform/whole_file.h"
#include "system/registry/reg_file.h"
#include "system/registry/registry_family.h"

namespace lf::cli {

namespace {

using namespace lf::system::registry;

constexpr const char* kSub = "registry";

constexpr const char* kHelp = R"(usage: lumenforge registry <action> [arguments] [--store FILE]

The emulated registry that movies read and write with the registry commands, kept in
$XDG_CONFIG_HOME/lumenforge/registry.sqlite and shared by every projector of the user.
A KEY is a root and a path below it: HKEY_CURRENT_USER\Software\My Game, or with the
short roots HKCR, HKCU, HKLM, HKU, HKCC. Names are compared without regard to case.
A movie's own values ("lumenforge.savetoreg") are under HKCU\Software\<window caption>.

actions:
  list KEY                  the key's subkeys (ending in "\") and its values, as movies
                            see them: with the values the system provides (shell folders,
                            file associations) where the store has none
  get KEY [NAME]            prints a value (the key's default value without NAME)
  set KEY NAME VALUE        sets a value, creating the key and its parents as needed;
                            NAME "" or @ is the default value
      --type sz|expand_sz|dword   the value's type (sz); a dword is a decimal number
  delete KEY [NAME]         deletes a value, or without NAME the key and all below it
  export [KEY] [-o FILE]    writes the stored keys (all, or KEY and below) as a registry
                            text file ("Windows Registry Editor Version 5.00") to FILE
                            or stdout
  import FILE               reads a registry text file (UTF-8 or UTF-16) into the store;
                            "[-KEY]" deletes a key, "NAME"=- a value; "-" reads stdin

options:
  --store FILE              work on this store file instead of the user's
  -h, --help                this text

Exit codes: 0 done, 1 failed (a missing key or value, a store that cannot be written,
a file that cannot be read), 2 wrong usage.
)";

// Parses the text into a root and a path. On failure it prints the usage error itself and returns
// an empty optional, so a caller only has to return kUsage.
std::optional<FullKey> KeyArgument(const std::string& text) {
  auto key = ParseFullKey(text);
  if (!key) Fail(kSub, "not a key: '" + text + "' (a root such as HKCU, then names separated by \\)", kUsage);
  return key;
}

// "@" is accepted as another spelling of the default value, which the store names with the empty
// string; every other name passes through unchanged.
std::string ValueName(const std::string& name) { return name == "@" ? "" : name; }

// The key is looked up through Registry rather than the Store, so a key that only the system
// provides also lists. Subkeys come first, each printed with a trailing backslash, then the
// values. A name whose lookup yields nothing is skipped.
int List(Registry& registry, const FullKey& key) {
  if (!registry.KeyExists(key.root, key.key)) return Fail(kSub, "no key " + FullKeyText(key));
  for (const std::string& name : registry.SubkeyNames(key.root, key.key)) std::cout << name << "\\\n";
  // The default value is queried explicitly and empty names from ValueNames are dropped below, so
  // the default is listed at most once and always at the top.
  std::vector<std::string> names = {""};  // the default value first, when there is one
  for (const std::string& name : registry.ValueNames(key.root, key.key))
    if (!name.empty()) names.push_back(name);
  for (const std::string& name : names)
    if (auto value = registry.GetValue(key.root, key.key, name)) std::cout << ValueLine(name, *value) << "\n";
  return kOk;
}

// A string value prints its text and any other value prints its number in decimal. A missing value
// exits with 1.
int Get(Registry& registry, const FullKey& key, const std::string& name) {
  const auto value = registry.GetValue(key.root, key.key, name);
  if (!value) return Fail(kSub, "no value \"" + name + "\" in " + FullKeyText(key));
  std::cout << (value->IsString() ? value->text : std::to_string(value->number)) << "\n";
  return kOk;
}

// The value starts as a plain string, so "sz" needs no branch. An unknown --type exits with 2
// before anything is written.
int Set(Store& store, const FullKey& key, const std::string& name, const std::string& text, const std::string& type) {
  Value value = Value::String(text);
  if (type == "expand_sz") {
    value.type = ValueType::kExpandString;
  } else if (type == "dword") {
    try {
      size_t used = 0;
      // std::stoll must consume the whole text. For "12abc", used is 2, not 5, so it throws. That
      // exception, like the ones stoll raises itself, ends in the usage error below.
      const long long number = std::stoll(text, &used);
      if (used != text.size() || number < INT32_MIN || number > UINT32_MAX) throw std::out_of_range(text);
      // Going through uint32_t keeps the 32-bit pattern. For example, "4294967295" becomes
      // 0xFFFFFFFF and is stored as -1, the same dword as "-1".
      value = Value::Dword(static_cast<int32_t>(static_cast<uint32_t>(number)));
    } catch (const std::exception&) {
      return Fail(kSub, "a dword is a decimal number from -2147483648 to 4294967295, not '" + text + "'", kUsage);
    }
  } else if (type != "sz") {
    return Fail(kSub, "--type is sz, expand_sz or dword", kUsage);
  }
  if (store.CreateKeyAndSetValue(key.root, key.key, name, value) != Store::Write::kOk)
    return Fail(kSub, "cannot write " + FullKeyText(key) + ": " + store.LastError());
  return kOk;
}

int Delete(Store& store, const FullKey& key, const std::optional<std::string>& name) {
  // A false result means either a failed write or nothing to delete. LastError tells the two
  // apart: if it is non-empty the store failed, and otherwise the value or key is reported as
  // missing.
  const bool deleted = name ? store.DeleteValue(key.root, key.key, *name) : store.DeleteKey(key.root, key.key);
  if (deleted) return kOk;
  if (!store.LastError().empty()) return Fail(kSub, "cannot write the store: " + store.LastError());
  return Fail(kSub, name ? "no value \"" + *name + "\" in " + FullKeyText(key) : "no key " + FullKeyText(key));
}

int Export(Store& store, const std::optional<FullKey>& key, const std::optional<std::string>& file) {
  std::string text;
  if (key) {
    // Only keys held in the store can be exported; values the system provides do not count.
    if (!store.KeyExists(key->root, key->key)) return Fail(kSub, "no key " + FullKeyText(*key) + " in the store");
    text = ExportKey(store, *key, true);
  } else {
    // Roots 1 to 5 are exported in turn, and only the first one writes the file header, so the
    // result is a single registry file with a single header.
    bool header = true;
    for (int root = 1; root <= 5; ++root) {
      text += ExportKey(store, {static_cast<Root>(root), {}}, header);
      header = false;
    }
  }
  // Writing to stdout applies both without -o and with "-o -".
  if (!file || *file == "-") {
    std::cout << text;
    return kOk;
  }
  // A backup that cannot be written in full leaves the one before it as it was.
  platform::FileWrite how;
  how.intoStreams = true;
  // Any failure of the safe write is reported with its own message and exits with 1.
  if (const platform::WriteOutcome written = platform::WriteFileSafely(*file, text, how); !written.ok())
    return Fail(kSub, written.error);
  return kOk;
}

int Import(Store& store, const std::string& file) {
  std::string bytes;
  if (file == "-") {
    // "-" reads all of stdin as raw bytes, leaving the encoding to ParseRegFile.
    bytes.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else {
    std::string error;
    if (!ReadInputFile(file, bytes, error)) return Fail(kSub, error);
  }
  const RegParse parsed = ParseRegFile(bytes);
  // The whole text is parsed before the store is touched, so a syntax error imports nothing.
  if (!parsed.error.empty()) return Fail(kSub, file + ": " + parsed.error);
  const std::string problem = ImportSections(store, parsed.sections);
  return problem.empty() ? kOk : Fail(kSub, problem);
}

int Run(const std::string& action, const ParsedArgs& args) {
  const std::vector<std::string>& pos = args.positional;
  // This counts the arguments after the action. pos always has at least one entry here, because
  // RunRegistry rejects an empty list, so pos.size() - 1 cannot wrap. For "set HKCU\X Name 5", pos
  // has 4 entries and count(3, 3) holds.
  const auto count = [&](size_t least, size_t most) { return pos.size() - 1 >= least && pos.size() - 1 <= most; };
  Registry registry(args.Value("store").value_or(DefaultStoreFile()));
  Store& store = registry.Writable();
  std::optional<FullKey> key;
  // The second argument is a key for every action except import, whose argument is a file. If
  // export has no second argument, key stays empty and the whole store is exported.
  if (pos.size() > 1 && action != "import" && !(key = KeyArgument(pos[1]))) return kUsage;
  if (action == "list" && count(1, 1)) return List(registry, *key);
  if (action == "get" && count(1, 2)) return Get(registry, *key, pos.size() > 2 ? ValueName(pos[2]) : "");
  if (action == "set" && count(3, 3))
    return Set(store, *key, ValueName(pos[2]), pos[3], args.Value("type").value_or("sz"));
  if (action == "delete" && count(1, 2))
    return Delete(store, *key, pos.size() > 2 ? std::optional(ValueName(pos[2])) : std::nullopt);
  if (action == "export" && count(0, 1)) return Export(store, key, args.Value("output"));
  if (action == "import" && count(1, 1)) return Import(store, pos[1]);
  // An unknown action, or a known action with the wrong number of arguments, ends up here.
  return Fail(kSub, "wrong arguments for '" + action + "' (see --help)", kUsage);
}

}  // namespace

int RunRegistry(const std::vector<std::string>& rawArgs) {
  try {
    ParsedArgs args = ParseArgs(rawArgs, {"store", "type", "output"}, {"help"}, {"h=help", "o=output"});
    if (!args.error.empty()) return Fail(kSub, args.error + " (see --help)", kUsage);
    if (AnswerHelpOrVersion(args, kHelp)) return kOk;
    if (args.positional.empty()) return Fail(kSub, "name an action (see --help)", kUsage);
    // argc and argv live until this function returns, which outlasts app, and Qt keeps references
    // to both.
    int argc = 1;
    char name[] = "lumenforge";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);  // for the database driver
    return Run(args.positional[0], args);
  } catch (const std::exception& e) {
    return Fail(kSub, e.what());
  }
}

}  // namespace lf::cli
