/*
 * Parses ADO connection strings into ordered, case-insensitive properties and decides from them
 * which engine a connection goes to. Parse walks the text, reading each value with ReadValue and
 * storing each pair with Put. MapConnection reads the lowered Provider, then the Driver, and hands
 * off to the Jet, FreeTDS, MySQL or generic ODBC builders. The ODBC builders rebuild their strings
 * through OdbcConnectionString, so every value is escaped again rather than copied raw.
 * SniffDatabaseFile decides from a file's first bytes whether a Jet path holds SQLite, a real Jet
 * file or neither.
 */
#include "data/connection_string.h"

#include <fstream>

#include "platform/ascii.h"

namespace lf::data {

namespace {

std::string Lower(std::string_view text) { return platform::AsciiLowerCase(text); }

// substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Only spaces and tabs are trimmed; other whitespace, such as newlines, stays in keys and values.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Reads a value that starts at text[pos] up to the ";" that ends it; moves pos past that ";".
std::string ReadValue(std::string_view text, size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  // Blanks before the opener are skipped first. A value opened by "{" closes at "}", and one
  // opened by a quote closes at the same quote.
  if (pos < text.size() && (text[pos] == '{' || text[pos] == '"' || text[pos] == '\'')) {
    const char close = text[pos] == '{' ? '}' : text[pos];
    std::string value;
    for (++pos; pos < text.size(); ++pos) {
      if (text[pos] != close) {
        value += text[pos];
      } else if (pos + 1 < text.size() && text[pos + 1] == close) {
        value += close;
        ++pos;
      } else {
        ++pos;
        break;
      }
    }
    // Anything after the closing character, up to the next ";", is thrown away, so in "{x} y;" the
    // value is just x. A value that is never closed runs to the end of the text.
    size_t end = text.find(';', pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    return value;
  }
  size_t end = text.find(';', pos);
  if (end == std::string_view::npos) end = text.size();
  // A bare value is trimmed, while a quoted one keeps its inner spaces. pos can land one past the
  // end, which ends the caller's loop.
  std::string value(Trim(text.substr(pos, end - pos)));
  pos = end + 1;
  return value;
}

}  // namespace

ConnectionProperties ConnectionProperties::Parse(std::string_view text) {
  ConnectionProperties properties;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t equals = text.find('=', pos);
    size_t semicolon = text.find(';', pos);
    // A ";" before the next "=" marks a piece with no key: "Mode;A=1" skips "Mode" and reads A=1.
    // When no "=" is left at all, parsing stops.
    if (equals == std::string_view::npos || (semicolon != std::string_view::npos && semicolon < equals)) {
      // A piece without "=" names nothing.
      if (semicolon == std::string_view::npos) break;
      pos = semicolon + 1;
      continue;
    }
    std::string key(Trim(text.substr(pos, equals - pos)));
    pos = equals + 1;
    std::string value = ReadValue(text, pos);
    // An empty key, as in "=x", still has its value consumed so that parsing resumes after it, but
    // the pair is dropped.
    if (!key.empty()) properties.Put(std::move(key), std::move(value));
  }
  return properties;
}

void ConnectionProperties::Put(std::string key, std::string value) {
  for (auto& pair : pairs_) {
    // Keys match in any case, and the first spelling and position are kept: "Uid=a;UID=b" leaves
    // one pair, Uid with b.
    if (Lower(pair.first) == Lower(key)) {
      pair.second = std::move(value);
      return;
    }
  }
  pairs_.emplace_back(std::move(key), std::move(value));
}

std::optional<std::string> ConnectionProperties::Get(std::string_view key) const {
  const std::string wanted = Lower(key);
  for (const auto& [name, value] : pairs_) {
    if (Lower(name) == wanted) return value;
  }
  return std::nullopt;
}

// Keys are tried in the order given, so the list sets their priority; a missing key and an empty
// value both come back as "".
std::string ConnectionProperties::First(std::initializer_list<std::string_view> keys) const {
  for (std::string_view key : keys) {
    if (auto value = Get(key)) return *value;
  }
  return "";
}

std::string OdbcValue(std::string_view value) {
  // An empty value does not count as plain, so it comes out as "{}".
  bool plain = !value.empty() && value.find_first_of(";{}=[]()',!@ \t") == std::string_view::npos;
  if (plain) return std::string(value);
  std::string out = "{";
  for (char c : value) {
    out += c;
    // Only "}" needs doubling inside braces: a}b becomes {a}}b}.
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::string OdbcConnectionString(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += ';';
    // Keys are written as given and only values go through OdbcValue; pairs are joined by ";" with
    // none trailing.
    out += key + "=" + OdbcValue(value);
  }
  return out;
}

FileKind SniffDatabaseFile(const std::string& nativePath) {
  std::ifstream in(nativePath, std::ios::binary);
  // Any file that cannot be opened, including one that exists but cannot be read, is reported as
  // missing.
  if (!in) return FileKind::kMissing;
  char head[32] = {};
  in.read(head, sizeof head);
  const auto got = static_cast<size_t>(in.gcount());
  // A folder opens but reads nothing and fails; an empty file reads nothing and succeeds.
  if (got == 0) return in.bad() || !in.eof() ? FileKind::kOther : FileKind::kSqlite;
  const std::string_view bytes(head, got);
  // The 16-byte SQLite header includes its terminating NUL, hence the explicit length. A non-empty
  // file shorter than that is kOther.
  if (StartsWith(bytes, std::string_view("SQLite format 3\0", 16))) return FileKind::kSqlite;
  // The Jet and ACE signatures sit at offset 4 and take 15 bytes, so at least 19 bytes must have
  // been read.
  if (bytes.size() >= 19 && (bytes.substr(4, 15) == "Standard Jet DB" || bytes.substr(4, 15) == "Standard ACE DB")) {
    return FileKind::kJet;
  }
  return FileKind::kOther;
}

DatabaseTarget JetFileTarget(const std::string& nativePath, bool readOnly,
                             const std::function<FileKind(const std::string&)>& sniff) {
  DatabaseTarget target;
  switch (sniff(nativePath)) {
    case FileKind::kMissing: throw ConnectionError("Could not find file '" + nativePath + "'.");
    case FileKind::kOther: throw ConnectionError("Unrecognized database format '" + nativePath + "'.");
    case FileKind::kSqlite:
      target.engine = DatabaseTarget::Engine::kSqlite;
      target.database = nativePath;
      target.readOnly = readOnly;
      return target;
    case FileKind::kJet:
      // mdbtools reads Jet files; it cannot write them.
      target.engine = DatabaseTarget::Engine::kOdbc;
      target.database = OdbcConnectionString({{"DRIVER", "MDBTools"}, {"DBQ", nativePath}});
      // The caller's readOnly is ignored here: a real Jet file is always opened read-only.
      target.readOnly = true;
      return target;
  }
  // Reached only for a FileKind value outside the four cases.
  throw ConnectionError(kProviderNotFound);
}

namespace {

bool IsJetProvider(const std::string& provider) {
  // The provider arrives already lowered, and matching on the prefix lets any version suffix after
  // the name match as well.
  return StartsWith(provider, "microsoft.jet.oledb") || StartsWith(provider, "microsoft.ace.oledb");
}

bool IsSqlServerProvider(const std::string& provider) {
  // "sqloledb" must match exactly or be followed by a ".", so a longer word that starts with it
  // does not match; the other two names accept any suffix.
  return provider == "sqloledb" || StartsWith(provider, "sqloledb.") || StartsWith(provider, "sqlncli") ||
         StartsWith(provider, "msoledbsql");
}

bool IsReadOnlyMode(const ConnectionProperties& properties) {
  // "Read" alone, or any mode containing "share deny write", counts as read-only; "ReadWrite" does
  // not.
  const std::string mode = Lower(properties.First({"Mode"}));
  return mode == "read" || Contains(mode, "share deny write");
}

DatabaseTarget MysqlTarget(const ConnectionProperties& properties) {
  DatabaseTarget target;
  target.engine = DatabaseTarget::Engine::kMysql;
  target.host = properties.First({"Server", "Data Source", "Host"});
  const std::string port = properties.First({"Port"});
  target.port = 3306;
  // The port is used only when it is all digits and at most five of them; otherwise 3306 stays.
  if (!port.empty() && port.find_first_not_of("0123456789") == std::string::npos && port.size() <= 5) {
    target.port = std::stoi(port);
  }
  target.database = properties.First({"Database", "DB", "Initial Catalog"});
  target.user = properties.First({"Uid", "User", "User ID", "Username"});
  target.password = properties.First({"Pwd", "Password"});
  const std::string option = properties.First({"Option", "Options"});
  // The length cap keeps stoull within range. Bit 2048 turns compression on, so Option=2050 gives
  // compress true.
  if (!option.empty() && option.size() <= 18 && option.find_first_not_of("0123456789") == std::string::npos) {
    target.compress = (std::stoull(option) & 2048) != 0;
  }
  return target;
}

// SQL Server through FreeTDS: "host", "host,port" or "host\instance".
DatabaseTarget FreeTdsTarget(const ConnectionProperties& properties) {
  std::string server = properties.First({"Data Source", "Server", "Address", "Addr"});
  std::vector<std::pair<std::string, std::string>> pairs = {{"DRIVER", "FreeTDS"}};
  // "db1, 1433" gives SERVER=db1 and PORT=1433; without a comma, "host\instance" goes whole into
  // SERVER.
  if (size_t comma = server.find(','); comma != std::string::npos) {
    pairs.emplace_back("SERVER", std::string(Trim(std::string_view(server).substr(0, comma))));
    pairs.emplace_back("PORT", std::string(Trim(std::string_view(server).substr(comma + 1))));
  } else {
    pairs.emplace_back("SERVER", server);
  }
  // Optional parts are added only when they are non-empty, so an empty Password never reaches the
  // driver.
  if (auto database = properties.First({"Initial Catalog", "Database"}); !database.empty()) {
    pairs.emplace_back("DATABASE", database);
  }
  if (auto user = properties.First({"User ID", "UID", "User"}); !user.empty()) pairs.emplace_back("UID", user);
  if (auto password = properties.First({"Password", "PWD"}); !password.empty()) pairs.emplace_back("PWD", password);
  DatabaseTarget target;
  target.engine = DatabaseTarget::Engine::kOdbc;
  target.database = OdbcConnectionString(pairs);
  return target;
}

// Everything but the OLE DB provider goes to the ODBC driver manager as the movie wrote it.
DatabaseTarget OdbcTarget(const ConnectionProperties& properties) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& pair : properties.Pairs()) {
    // The Provider key is dropped in any spelling; the other pairs keep their order and are
    // escaped again.
    if (Lower(pair.first) != "provider") pairs.push_back(pair);
  }
  DatabaseTarget target;
  target.engine = DatabaseTarget::Engine::kOdbc;
  target.database = OdbcConnectionString(pairs);
  return target;
}

}  // namespace

DatabaseTarget MapConnection(const ConnectionProperties& properties,
                             const std::function<std::string(std::string_view)>& toNative,
                             const std::function<FileKind(const std::string&)>& sniff) {
  // Lowering once lets every provider test below compare against lowercase names.
  const std::string provider = Lower(properties.First({"Provider"}));
  if (IsJetProvider(provider)) {
    return JetFileTarget(toNative(properties.First({"Data Source"})), IsReadOnlyMode(properties), sniff);
  }
  if (IsSqlServerProvider(provider)) return FreeTdsTarget(properties);
  if (provider == "mysqlprov") return MysqlTarget(properties);
  // ADO's default provider is the one for ODBC drivers.
  if (!provider.empty() && provider != "msdasql" && !StartsWith(provider, "msdasql.")) {
    throw ConnectionError(kProviderNotFound);
  }
  const std::string driver = Lower(properties.First({"Driver"}));
  // Under the ODBC provider the Driver decides: an Access driver name leads to the Jet file path,
  // with DBQ taking priority over Data Source.
  if (Contains(driver, "microsoft access driver")) {
    return JetFileTarget(toNative(properties.First({"DBQ", "Data Source"})), IsReadOnlyMode(properties), sniff);
  }
  // A driver name containing "mysql", such as {MySQL ODBC Driver}, goes to the native MySQL target
  // instead of ODBC.
  if (Contains(driver, "mysql")) return MysqlTarget(properties);
  return OdbcTarget(properties);
}

}  // namespace lf::data
