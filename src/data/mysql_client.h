#pragma once
// A MySQL client on libmariadb's C API: one connection, statements whose rows are fetched whole
// (a stored result, its rows indexed so that any row is reached at once), server statistics,
// the last error and the last insert id. Loading local files at the server's request is off: a
// hostile server could otherwise read the user's files.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_lookup.h"

struct st_mysql;
struct st_mysql_res;

namespace lf::data {

struct MysqlSettings {
  std::string host;
  unsigned int port = 3306;
  std::string user;
  std::string password;
  std::string database;
  bool compress = true;
  // How long connecting may take, the host name's lookup included.
  unsigned int connectTimeoutSeconds = 10;
  // How long one read or write of the conversation may wait for the server: a server that goes
  // silent ends the command with an error instead of holding the player.
  unsigned int ioTimeoutSeconds = 30;
};

// The stored rows of one statement.
class MysqlResult {
 public:
  MysqlResult(st_mysql_res* result);
  ~MysqlResult();
  MysqlResult(const MysqlResult&) = delete;
  MysqlResult& operator=(const MysqlResult&) = delete;

  size_t FieldCount() const { return fieldCount_; }
  uint64_t RowCount() const { return rows_.size(); }
  // Field `field` (0-based) of row `row`: "" for NULL or a field or row outside the result.
  std::string_view Field(size_t row, size_t field) const;

 private:
  st_mysql_res* result_;
  size_t fieldCount_ = 0;
  std::vector<char**> rows_;
  std::vector<unsigned long> lengths_;  // fieldCount_ per row
};

class MysqlClient {
 public:
  // `lookup` resolves host names (the C library's lookup unless a test gives its own).
  explicit MysqlClient(platform::BlockingLookup lookup = platform::SystemLookup);
  ~MysqlClient();
  MysqlClient(const MysqlClient&) = delete;
  MysqlClient& operator=(const MysqlClient&) = delete;

  // Connects within the settings' connect time; a failure is told by the result and LastError().
  bool Connect(const MysqlSettings& settings);
  bool IsConnected() const { return connected_; }
  // Runs one statement. On success `rows` holds its stored result, or nothing for a statement
  // that returns no rows; on failure nothing.
  bool Query(std::string_view sql, std::unique_ptr<MysqlResult>& rows);
  // The server's status line; "" when the request fails.
  std::string Stat();
  std::string LastError() const;
  uint64_t LastInsertId() const;
  // Sends the quit message and closes the socket.
  void Close();

 private:
  void NoteFailure();
  // The address to connect to: `host` itself for the local server and numeric addresses, else
  // what the lookup finds within the connect time. Empty, with lookupError_ set, when none.
  std::string AddressToConnect(const std::string& host, std::chrono::seconds limit);

  platform::BlockingLookup lookup_;
  std::string lookupError_;
  st_mysql* mysql_ = nullptr;
  bool connected_ = false;
};

}  // namespace lf::data
