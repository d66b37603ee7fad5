/*
 * Answers registry reads for values the store does not hold: a fixed table of folder,
 * program-files and owner values built once in the constructor, and HKEY_CLASSES_ROOT keys
 * computed on each call from the Qt MIME database and DefaultProgramForType. Extension keys such
 * as ".txt" exist when a MIME type matches and carry that type as their default value. MIME keys
 * exist only down the Shell, Open, Command chain and only while the type has a default program, so
 * the answer follows the system's current associations. Key paths and value names are compared
 * after FoldCase, so callers may use any case.
 */
#include "system/registry/system_values.h"

#include <QMimeDatabase>

#include "platform/user_folders.h"
#include "system/registry/gio_default_app.h"

namespace lf::system::registry {

namespace {

constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kNtCurrentVersion = "Software\\Microsoft\\Windows NT\\CurrentVersion";
// The names in the form they are compared to after FoldCase; kOpenCommandNames below is the
// spelling reported to callers by SubkeyNames.
const KeyNames kOpenCommand = {"shell", "open", "command"};
const std::vector<std::string> kOpenCommandNames = {"Shell", "Open", "Command"};

std::string Folded(const char* path) { return FoldCase(path); }

std::string FoldedPath(const KeyNames& key) {
  std::string out;
  // Joins folded names with single backslashes, so {"Software", "Microsoft"} gives the same form
  // as Folded on "Software\\Microsoft"; an empty key gives "".
  for (const std::string& name : key) out += (out.empty() ? "" : "\\") + FoldCase(name);
  return out;
}

// A lone dot is not an extension: ".", and keys with more than one name, never count.
bool IsExtensionKey(const KeyNames& key) { return key.size() == 1 && key[0].size() > 1 && key[0][0] == '.'; }

// A MIME type with a default program: "text/plain" and the keys below it up to "command".
// Returns how deep `key` goes (1 to 4), or 0 when it is not such a key.
size_t AssociationDepth(const KeyNames& key) {
  // The first name must look like a MIME type (contain '/'); deeper keys may only follow the
  // chain, e.g. {"text/plain", "Shell", "Open"} gives 3, while {"text/plain", "Shell", "Edit"}
  // gives 0.
  if (key.empty() || key.size() > 4 || key[0].find('/') == std::string::npos) return 0;
  for (size_t i = 1; i < key.size(); ++i)
    if (FoldCase(key[i]) != kOpenCommand[i - 1]) return 0;
  const QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(FoldCase(key[0])));
  // A known type without a default program is treated as absent, so its whole chain disappears
  // along with it.
  if (!type.isValid() || DefaultProgramForType(type.name().toStdString()).empty()) return 0;
  return key.size();
}

}  // namespace

std::string MimeTypeForExtension(const std::string& extension) {
  // Only the extension is matched, not file content: ".txt" becomes "file.txt", and a missing file
  // does not matter.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file") + QString::fromStdString(extension),
                                                         QMimeDatabase::MatchExtension);
  // An unmatched extension yields the database's default type, reported here as "" so that callers
  // can test for empty.
  return type.isDefault() ? "" : type.name().toStdString();
}

SystemValues::SystemValues() {
  using namespace platform;
  // Folded once so each entry's key already has the form FoldedPath produces in Get and
  // ValueNames.
  const std::string shell = Folded(kShellFolders);
  const std::string data = DataHome();
  for (const auto& [name, folder] : std::vector<std::pair<std::string, std::string>>{
           {"Desktop", XdgUserFolder("DESKTOP")},
           {"Personal", XdgUserFolder("DOCUMENTS")},
           {"My Music", XdgUserFolder("MUSIC")},
           {"My Pictures", XdgUserFolder("PICTURES")},
           {"My Video", XdgUserFolder("VIDEOS")},
           {"Templates", XdgUserFolder("TEMPLATES")},
           {"Favorites", LumenforgeDataFolder() + "/Favorites"},
           {"History", LumenforgeDataFolder() + "/History"},
           {"Startup", ConfigHome() + "/autostart"},
           {"Recent", data + "/RecentDocuments"},
           {"Fonts", data + "/fonts"},
           {"Programs", data + "/applications"},
           {"AppData", ConfigHome()},
           {"Local AppData", data},
       })
    fixed_.push_back({Root::kCurrentUser, shell, name, folder});
  // Every entry is kCurrentUser or kLocalMachine; none is under kClassesRoot, so ValueNames lists
  // nothing for association keys.
  fixed_.push_back({Root::kLocalMachine, Folded(kCurrentVersion), "ProgramFilesDir", "/opt"});
  // The same owner and empty organization are served under both the Windows and Windows NT
  // CurrentVersion keys.
  for (const char* key : {kCurrentVersion, kNtCurrentVersion}) {
    fixed_.push_back({Root::kLocalMachine, Folded(key), "RegisteredOwner", UserFullName()});
    fixed_.push_back({Root::kLocalMachine, Folded(key), "RegisteredOrganization", ""});
  }
}

bool SystemValues::HasKey(Root root, const KeyNames& key) const {
  // Only association keys are answered here; keys of the fixed values are left to the store, so
  // HasKey is false for them.
  if (root != Root::kClassesRoot) return false;
  if (IsExtensionKey(key)) return !MimeTypeForExtension(key[0]).empty();
  return AssociationDepth(key) > 0;
}

std::optional<Value> SystemValues::Get(Root root, const KeyNames& key, const std::string& name) const {
  const std::string folded = FoldCase(name);
  if (root == Root::kClassesRoot) {
    // Association keys carry only their default (unnamed) value; any named value is absent.
    if (!folded.empty()) return std::nullopt;
    if (IsExtensionKey(key)) {
      std::string type = MimeTypeForExtension(key[0]);
      return type.empty() ? std::nullopt : std::optional(Value::String(std::move(type)));
    }
    // Only the Command key, depth 4, has a value; "text/plain" itself and its Shell and Open keys
    // have none.
    if (AssociationDepth(key) != 4) return std::nullopt;
    const QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(FoldCase(key[0])));
    // Looking the type up again turns the folded name into the database's own name before asking
    // for its program; the result has the form "<program>" "%1".
    return Value::String("\"" + DefaultProgramForType(type.name().toStdString()) + "\" \"%1\"");
  }
  const std::string path = FoldedPath(key);
  // Linear scan; the first entry whose root, folded path and folded name all match wins.
  for (const Fixed& f : fixed_)
    if (f.root == root && f.key == path && FoldCase(f.name) == folded) return Value::String(f.value);
  return std::nullopt;
}

std::vector<std::string> SystemValues::SubkeyNames(Root root, const KeyNames& key) const {
  if (root != Root::kClassesRoot) return {};
  const size_t depth = AssociationDepth(key);
  // Command (depth 4) is the end of the chain and has no subkeys.
  if (depth == 0 || depth >= 4) return {};
  // Depth d offers the d-th name of the chain: a MIME key (1) lists "Shell", an Open key (3) lists
  // "Command".
  return {kOpenCommandNames[depth - 1]};
}

std::vector<std::string> SystemValues::ValueNames(Root root, const KeyNames& key) const {
  std::vector<std::string> out;
  const std::string path = FoldedPath(key);
  // Names are returned as spelled in the table, not folded.
  for (const Fixed& f : fixed_)
    if (f.root == root && f.key == path) out.push_back(f.name);
  return out;
}

}  // namespace lf::system::registry
