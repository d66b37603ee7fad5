#include "system/registry/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringDecoder>
#include <QVariant>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/user_folders.h"

namespace lf::system::registry {

namespace {

constexpr int kBusyTimeoutMs = 30000;  // a writer waits this long for another projector's write
constexpr int kSchemaVersion = 1;

// Switching a new store to WAL takes an exclusive lock, and SQLite does not wait for it: when
// another projector opens the same new store at that moment, the switch fails at once with
// SQLITE_BUSY. It is tried again, as long as a writer would wait.
bool SwitchToWal(QSqlQuery& pragma) {
  constexpr int kSqliteBusy = 5;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while (!pragma.exec("PRAGMA journal_mode=WAL")) {
    const bool busy = pragma.lastError().nativeErrorCode().toInt() % 256 == kSqliteBusy;
    if (!busy || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct RootNames {
  Root root;
  const char* name;
  const char* shortName;
};
constexpr std::array<RootNames, 5> kRoots = {{
    {Root::kClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {Root::kCurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {Root::kLocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {Root::kUsers, "HKEY_USERS", "HKU"},
    {Root::kCurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"},
}};

// The keys a fresh store holds, as the system would have them.
constexpr std::array<std::pair<Root, const char*>, 12> kStandardKeys = {{
    {Root::kCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"},
    {Root::kCurrentUser, "Environment"},
    {Root::kCurrentUser, "Control Panel"},
    {Root::kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion"},
    {Root::kLocalMachine, "Software\\Microsoft\\Windows NT\\CurrentVersion"},
    {Root::kLocalMachine, "Software\\Classes"},
    {Root::kLocalMachine, "SYSTEM\\CurrentControlSet"},
    {Root::kLocalMachine, "HARDWARE"},
    {Root::kUsers, ".DEFAULT\\Software"},
    {Root::kCurrentConfig, "Software"},
    {Root::kCurrentConfig, "System"},
    {Root::kCurrentUser, "Software\\Classes"},
}};

QString Q(const std::string& text) { return Utf8ToQString(text); }

// A text as an SQL parameter. Qt hands SQLite text as UTF-16, and SQLite takes a leading U+FEFF
// of UTF-16 text for a byte-order mark and drops it (after a leading U+FFFE it even reads the
// rest with its bytes swapped). Every parameter starts with a mark of its own, in the native
// order, which SQLite drops instead: a name that starts with U+FEFF keeps it.
QString Param(const std::string& text) { return QChar(0xFEFF) + Utf8ToQString(text); }

std::string FoldedPath(const KeyNames& key) {
  std::string out;
  for (const std::string& name : key) {
    if (!out.empty()) out += '\\';
    out += FoldCase(name);
  }
  return out;
}

}  // namespace

QString Utf8ToQString(const std::string& text) {
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

QString Utf16ToQString(const std::u16string& units) {
  return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}

const char* RootName(Root root) {
  for (const RootNames& r : kRoots)
    if (r.root == root) return r.name;
  return "";
}

std::optional<Root> RootByName(const std::string& name) {
  const std::string upper = QString::fromStdString(name).toUpper().toStdString();
  for (const RootNames& r : kRoots)
    if (upper == r.name || upper == r.shortName) return r.root;
  return std::nullopt;
}

std::string FoldCase(const std::string& name) { return Q(name).toCaseFolded().toStdString(); }

std::optional<KeyNames> SplitKeyPath(const std::string& path) {
  KeyNames names;
  if (path.empty()) return names;
  size_t start = 0;
  while (true) {
    const size_t end = path.find('\\', start);
    std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (name.empty()) return std::nullopt;
    names.push_back(std::move(name));
    if (end == std::string::npos) return names;
    start = end + 1;
  }
}

std::string JoinKeyPath(const KeyNames& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += '\\';
    out += name;
  }
  return out;
}

std::string DefaultStoreFile() { return platform::ConfigHome() + "/lumenforge/registry.sqlite"; }

Store::Store(std::string file) : file_(std::move(file)) {
  static std::atomic<int> counter{0};
  connection_ = QStringLiteral("lumenforge-registry-%1").arg(counter++);
}

Store::~Store() {
  statements_.clear();
  if (QSqlDatabase::contains(connection_)) {
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
  }
}

bool Store::Fail(const QString& what) {
  lastError_ = what.toStdString();
  return false;
}

// Opened on first use. The folder is private and the file readable by its owner only: movies
// keep whatever they like in it.
bool Store::Open() {
  if (open_) return true;
  const std::string folder = file_.substr(0, file_.rfind('/'));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno == ENOENT) {
    // Missing parents (a first run without $XDG_CONFIG_HOME) first; the folder itself stays private.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ec);
    ::mkdir(folder.c_str(), 0700);
  }
  const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Fail(QStringLiteral("cannot open %1: %2").arg(Q(file_), QString::fromLocal8Bit(strerror(errno))));
  ::close(fd);
  QSqlDatabase db = QSqlDatabase::contains(connection_) ? QSqlDatabase::database(connection_, false)
                                                        : QSqlDatabase::addDatabase("QSQLITE", connection_);
  db.setDatabaseName(Q(file_));
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
  if (!db.open()) return Fail(db.lastError().text());
  QSqlQuery pragma(db);
  if (!SwitchToWal(pragma) || !pragma.exec("PRAGMA synchronous=NORMAL")) {
    const QString error = pragma.lastError().text();
    pragma.finish();
    db.close();
    return Fail(error);
  }
  if (!CreateSchema()) {
    statements_.clear();
    db.close();
    return false;
  }
  open_ = true;
  return true;
}

bool Store::CreateSchema() {
  QSqlDatabase db = QSqlDatabase::database(connection_, false);
  QSqlQuery q(db);
  const auto version = [&]() -> std::optional<int> {
    if (!q.exec("PRAGMA user_version") || !q.next()) return std::nullopt;
    const int value = q.value(0).toInt();
    // A statement left open holds a read transaction, and a connection with one never waits
    // for the write lock: BEGIN IMMEDIATE would fail at once instead.
    q.finish();
    return value;
  };
  const auto before = version();
  if (!before) return Fail(q.lastError().text());
  if (*before >= kSchemaVersion) return true;
  if (!Begin()) return false;
  // Another projector may have created it while this one waited for the lock.
  const auto now = version();
  if (!now) {
    Fail(q.lastError().text());
    Rollback();
    return false;
  }
  if (*now >= kSchemaVersion) return Commit();
  const bool created =
      q.exec(
          "CREATE TABLE IF NOT EXISTS keys(root INTEGER NOT NULL, path TEXT NOT NULL, parent TEXT NOT NULL,"
          " name TEXT NOT NULL, PRIMARY KEY(root, path)) WITHOUT ROWID") &&
      q.exec("CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(root, parent)") &&
      q.exec(
          "CREATE TABLE IF NOT EXISTS vals(root INTEGER NOT NULL, path TEXT NOT NULL, folded TEXT NOT NULL,"
          " name TEXT NOT NULL, type INTEGER NOT NULL, data, PRIMARY KEY(root, path, folded)) WITHOUT ROWID") &&
      q.exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
  bool seeded = created;
  for (const auto& [root, path] : kStandardKeys) seeded = seeded && InsertKeys(root, *SplitKeyPath(path));
  if (!seeded) {
    Fail(q.lastError().text());
    Rollback();
    return false;
  }
  return Commit();
}

// BEGIN IMMEDIATE takes the write lock at once, so that two writers never both hold a read
// lock and then wait for each other: the busy timeout makes the second one wait instead.
bool Store::Begin() {
  QSqlQuery& q = Statement("BEGIN IMMEDIATE");
  return q.exec() || Fail(q.lastError().text());
}

bool Store::Commit() {
  QSqlQuery& q = Statement("COMMIT");
  if (q.exec()) return true;
  Fail(q.lastError().text());
  Rollback();
  return false;
}

void Store::Rollback() { Statement("ROLLBACK").exec(); }

// Prepared once per connection. A statement that still has rows to give holds a read
// transaction open, and a connection with one never waits for the write lock (BEGIN IMMEDIATE
// fails at once instead), so every reader calls finish() when it is done.
QSqlQuery& Store::Statement(const char* sql) {
  auto& slot = statements_[sql];
  if (!slot) {
    slot = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection_, false));
    slot->setForwardOnly(true);
    slot->prepare(QString::fromLatin1(sql));
  }
  return *slot;
}

bool Store::InsertKeys(Root root, const KeyNames& key) {
  QSqlQuery& q = Statement("INSERT OR IGNORE INTO keys(root, path, parent, name) VALUES(?, ?, ?, ?)");
  KeyNames prefix;
  for (const std::string& name : key) {
    const std::string parent = FoldedPath(prefix);
    prefix.push_back(name);
    q.addBindValue(static_cast<int>(root));
    q.addBindValue(Param(FoldedPath(prefix)));
    q.addBindValue(Param(parent));
    q.addBindValue(Param(name));
    if (!q.exec()) return Fail(q.lastError().text());
  }
  return true;
}

bool Store::InsertValue(Root root, const std::string& path, const std::string& name, const Value& value) {
  QSqlQuery& q =
      Statement("INSERT OR REPLACE INTO vals(root, path, folded, name, type, data) VALUES(?, ?, ?, ?, ?, ?)");
  q.addBindValue(static_cast<int>(root));
  q.addBindValue(Param(path));
  q.addBindValue(Param(FoldCase(name)));
  q.addBindValue(Param(name));
  q.addBindValue(static_cast<int>(value.type));
  q.addBindValue(value.IsString() ? QVariant(Param(value.text)) : QVariant(value.number));
  return q.exec() || Fail(q.lastError().text());
}

bool Store::KeyExists(Root root, const KeyNames& key) {
  if (key.empty()) return true;
  if (!Open()) return false;
  QSqlQuery& q = Statement("SELECT 1 FROM keys WHERE root = ? AND path = ?");
  q.addBindValue(static_cast<int>(root));
  q.addBindValue(Param(FoldedPath(key)));
  const bool found = q.exec() && q.next();
  q.finish();
  return found;
}

std::optional<Value> Store::GetValue(Root root, const KeyNames& key, const std::string& name) {
  if (!Open()) return std::nullopt;
  QSqlQuery& q = Statement("SELECT type, data FROM vals WHERE root = ? AND path = ? AND folded = ?");
  q.addBindValue(static_cast<int>(root));
  q.addBindValue(Param(FoldedPath(key)));
  q.addBindValue(Param(FoldCase(name)));
  if (!q.exec() || !q.next()) {
    q.finish();
    return std::nullopt;
  }
  const auto type = static_cast<ValueType>(q.value(0).toInt());
  Value value = type == ValueType::kDword ? Value::Dword(q.value(1).toInt())
                                          : Value{type, q.value(1).toString().toStdString(), 0};
  q.finish();
  return value;
}

std::vector<std::string> Store::SubkeyNames(Root root, const KeyNames& key) {
  std::vector<std::string> out;
  if (!Open()) return out;
  QSqlQuery& q = Statement("SELECT name FROM keys WHERE root = ? AND parent = ? ORDER BY path");
  q.addBindValue(static_cast<int>(root));
  q.addBindValue(Param(FoldedPath(key)));
  if (!q.exec()) return out;
  while (q.next()) out.push_back(q.value(0).toString().toStdString());
  q.finish();
  return out;
}

std::vector<NamedValue> Store::Values(Root root, const KeyNames& key) {
  std::vector<NamedValue> out;
  if (!Open()) return out;
  QSqlQuery& q = Statement("SELECT name, type, data FROM vals WHERE root = ? AND path = ? ORDER BY folded");
  q.addBindValue(static_cast<int>(root));
  q.addBindValue(Param(FoldedPath(key)));
  if (!q.exec()) return out;
  while (q.next()) {
    const auto type = static_cast<ValueType>(q.value(1).toInt());
    Value value = type == ValueType::kDword ? Value::Dword(q.value(2).toInt())
                                            : Value{type, q.value(2).toString().toStdString(), 0};
    out.push_back({q.value(0).toString().toStdString(), std::move(value)});
  }
  q.finish();
  return out;
}

Store::Write Store::SetValue(Root root, const KeyNames& key, const std::string& name, const Value& value) {
  if (!Open() || !Begin()) return Write::kValueFailed;
  if (!KeyExists(root, key)) {
    Rollback();
    return Write::kNoKey;
  }
  if (!InsertValue(root, FoldedPath(key), name, value)) {
    Rollback();
    return Write::kValueFailed;
  }
  return Commit() ? Write::kOk : Write::kValueFailed;
}

Store::Write Store::CreateKeyAndSetValue(Root root, const KeyNames& key, const std::string& name, const Value& value) {
  if (!Open() || !Begin()) return Write::kKeyFailed;
  if (!InsertKeys(root, key)) {
    Rollback();
    return Write::kKeyFailed;
  }
  if (!InsertValue(root, FoldedPath(key), name, value)) {
    Rollback();
    return Write::kValueFailed;
  }
  return Commit() ? Write::kOk : Write::kValueFailed;
}

bool Store::CreateKey(Root root, const KeyNames& key) {
  if (!Open() || !Begin()) return false;
  if (!InsertKeys(root, key)) {
    Rollback();
    return false;
  }
  return Commit();
}

bool Store::DeleteValue(Root root, const KeyNames& key, const std::string& name) {
  if (!Open() || !Begin()) return false;
  QSqlQuery& q = Statement("DELETE FROM vals WHERE root = ? AND path = ? AND folded = ?");
  q.addBindValue(static_cast<int>(root));
  q.addBindValue(Param(FoldedPath(key)));
  q.addBindValue(Param(FoldCase(name)));
  if (!q.exec()) {
    Fail(q.lastError().text());
    Rollback();
    return false;
  }
  const bool deleted = q.numRowsAffected() > 0;
  return Commit() && deleted;
}

bool Store::DeleteKey(Root root, const KeyNames& key) {
  if (key.empty() || !Open() || !Begin()) return false;
  const QString path = Param(FoldedPath(key));
  // Everything below the key: its path followed by a backslash. LIKE would read "_" and "%"
  // in names as wildcards, so the prefix is compared with substr.
  const QString below = Param(FoldedPath(key) + "\\");
  QSqlQuery q(QSqlDatabase::database(connection_, false));
  bool ok = true;
  int keys = 0;
  for (const char* table : {"keys", "vals"}) {
    q.prepare(
        QStringLiteral("DELETE FROM %1 WHERE root = ? AND (path = ? OR substr(path, 1, length(?)) = ?)").arg(table));
    q.addBindValue(static_cast<int>(root));
    q.addBindValue(path);
    q.addBindValue(below);
    q.addBindValue(below);
    ok = ok && q.exec();
    if (ok && keys == 0) keys = q.numRowsAffected();
  }
  if (!ok) {
    Fail(q.lastError().text());
    Rollback();
    return false;
  }
  return Commit() && keys > 0;
}

}  // namespace lf::system::registry
