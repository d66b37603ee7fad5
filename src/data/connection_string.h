#pragma once
// ADO connection strings: parsing them into properties and mapping them onto the engines this
// platform has (SQLite, the mdbtools ODBC driver for real Jet files, ODBC, MySQL). Plain C++: the
// mapping only decides; opening is the ADO family's business.
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lf::data {

// A connection string's properties in order. Keys keep their spelling; lookups ignore case.
class ConnectionProperties {
 public:
  // "Key=Value;Key={va;lue};Key="va;lue";..." — values in braces or quotes may hold ";" (a doubled
  // closing brace or quote stands for itself); spaces around keys and bare values are trimmed;
  // empty pairs are skipped; a later key replaces an earlier one.
  static ConnectionProperties Parse(std::string_view text);

  // The value of `key` (any case), if the string has it.
  std::optional<std::string> Get(std::string_view key) const;
  // The first of `keys` that the string has, or "".
  std::string First(std::initializer_list<std::string_view> keys) const;
  bool Has(std::string_view key) const { return Get(key).has_value(); }

  const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs_; }

 private:
  void Put(std::string key, std::string value);
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// One value of an ODBC connection string in its safe form: braced (a "}" doubled) whenever it
// holds anything that could end or open a value, so it can never add properties.
std::string OdbcValue(std::string_view value);

// An ODBC connection string built from pairs, each value in its safe form.
std::string OdbcConnectionString(const std::vector<std::pair<std::string, std::string>>& pairs);

// What a database file is, by its first bytes.
enum class FileKind { kMissing, kSqlite, kJet, kOther };

// Looks at the file's first bytes. An empty file is an empty SQLite database.
FileKind SniffDatabaseFile(const std::string& nativePath);

// Where a connection string leads.
struct DatabaseTarget {
  enum class Engine { kSqlite, kOdbc, kMysql };
  Engine engine = Engine::kSqlite;
  // SQLite: the native file path. ODBC: the whole connection string. MySQL: the database name.
  std::string database;
  bool readOnly = false;
  // MySQL only.
  std::string host;
  int port = 3306;
  std::string user;
  std::string password;
  bool compress = false;
};

// A failure to map a connection string; the message is for the movie and never holds the string.
class ConnectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kProviderNotFound = "Provider cannot be found. It may not be properly installed.";

// Maps parsed properties onto an engine. `toNative` turns the movie's path into a native one;
// `sniff` tells what a file is. Throws ConnectionError for an unknown provider, a missing file,
// or a file that is not a database.
DatabaseTarget MapConnection(const ConnectionProperties& properties,
                             const std::function<std::string(std::string_view)>& toNative,
                             const std::function<FileKind(const std::string&)>& sniff = SniffDatabaseFile);

// A Jet database file at a native path: SQLite files open as they are (read-only when asked),
// real Jet files read-only through the mdbtools ODBC driver. Throws ConnectionError for a missing
// file or one that is no database.
DatabaseTarget JetFileTarget(const std::string& nativePath, bool readOnly,
                             const std::function<FileKind(const std::string&)>& sniff = SniffDatabaseFile);

}  // namespace lf::data
