#pragma once
// The emulated registry's store: one SQLite file per user that every projector of the user
// shares. Keys live under the five roots; key and value names keep the spelling they were
// created with and are compared case-folded. Reads see the committed state; every write is one
// transaction, and a writer waits for another projector's write instead of failing.
#include <QSqlDatabase>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSqlQuery;

namespace lf::system::registry {

enum class Root { kClassesRoot = 1, kCurrentUser = 2, kLocalMachine = 3, kUsers = 4, kCurrentConfig = 5 };

enum class ValueType { kString = 1, kExpandString = 2, kDword = 4 };

struct Value {
  ValueType type = ValueType::kString;
  std::string text;    // kString, kExpandString
  int32_t number = 0;  // kDword

  static Value String(std::string text) { return {ValueType::kString, std::move(text), 0}; }
  static Value Dword(int32_t number) { return {ValueType::kDword, "", number}; }
  bool IsString() const { return type != ValueType::kDword; }
};

struct NamedValue {
  std::string name;  // "" is the key's default value
  Value value;
};

// A key below a root: its names from the root down; none for the root itself.
using KeyNames = std::vector<std::string>;

// "HKEY_CURRENT_USER" and the like.
const char* RootName(Root root);
std::optional<Root> RootByName(const std::string& name);  // also HKCU, HKLM, ...; any case
std::string FoldCase(const std::string& name);
// The key path "a\b\c" as names; nullopt when a name is empty. "" is the root.
std::optional<KeyNames> SplitKeyPath(const std::string& path);
std::string JoinKeyPath(const KeyNames& names);

// Text as Qt holds it, every character kept. QString::fromStdString and fromStdU16String take a
// leading U+FEFF for a byte-order mark and drop it (fromStdU16String also swaps the bytes of text
// that starts with U+FFFE): a key named U+FEFF then folded to "", its parent's path.
QString Utf8ToQString(const std::string& text);
QString Utf16ToQString(const std::u16string& units);

// The store's file: $XDG_CONFIG_HOME/lumenforge/registry.sqlite.
std::string DefaultStoreFile();

class Store {
 public:
  enum class Write { kOk, kNoKey, kKeyFailed, kValueFailed };

  explicit Store(std::string file);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& File() const { return file_; }

  bool KeyExists(Root root, const KeyNames& key);
  std::optional<Value> GetValue(Root root, const KeyNames& key, const std::string& name);
  std::vector<std::string> SubkeyNames(Root root, const KeyNames& key);  // by folded name
  std::vector<NamedValue> Values(Root root, const KeyNames& key);        // by folded name

  // Sets a value of an existing key (kNoKey when it is missing).
  Write SetValue(Root root, const KeyNames& key, const std::string& name, const Value& value);
  // Creates the key and every missing parent, then sets the value, in one transaction.
  Write CreateKeyAndSetValue(Root root, const KeyNames& key, const std::string& name, const Value& value);
  // Creates the key and every missing parent.
  bool CreateKey(Root root, const KeyNames& key);
  // False when there was nothing to delete or the store could not be written.
  bool DeleteValue(Root root, const KeyNames& key, const std::string& name);
  bool DeleteKey(Root root, const KeyNames& key);  // with everything below it

  // The reason of the last failure to open or write, for the command-line tool.
  const std::string& LastError() const { return lastError_; }

 private:
  bool Open();
  bool CreateSchema();
  bool Begin();
  bool Commit();
  void Rollback();
  bool InsertKeys(Root root, const KeyNames& key);
  bool InsertValue(Root root, const std::string& path, const std::string& name, const Value& value);
  bool Fail(const QString& what);
  QSqlQuery& Statement(const char* sql);

  std::string file_;
  QString connection_;
  bool open_ = false;
  std::string lastError_;
  std::map<const char*, std::unique_ptr<QSqlQuery>> statements_;
};

}  // namespace lf::system::registry
