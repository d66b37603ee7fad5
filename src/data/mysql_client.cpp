/*
 * Wraps libmariadb. MysqlClient owns one handle from construction until Close and resolves the
 * host itself before mysql_real_connect. It tracks connected_: Connect sets it, and NoteFailure
 * clears it when the server is gone. Query stores a whole result and hands it to MysqlResult,
 * which indexes row pointers and lengths so that Field reaches any cell directly, and frees the
 * result on destruction. After Close the handle is null and every method answers false, "" or 0.
 */
#include "data/mysql_client.h"

#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
#include <chrono>

namespace lf::data {

MysqlResult::MysqlResult(st_mysql_res* result) : result_(result) {
  fieldCount_ = mysql_num_fields(result_);
  // A stored result knows its row count up front, so both vectors are sized once.
  rows_.reserve(mysql_num_rows(result_));
  lengths_.reserve(mysql_num_rows(result_) * fieldCount_);
  // Rows of a stored result stay in place until the result is freed.
  while (MYSQL_ROW row = mysql_fetch_row(result_)) {
    rows_.push_back(row);
    unsigned long* lengths = mysql_fetch_lengths(result_);
    // The lengths refer only to the current row, so they are copied; cell (r, f) sits at r *
    // fieldCount_ + f.
    lengths_.insert(lengths_.end(), lengths, lengths + fieldCount_);
  }
}

MysqlResult::~MysqlResult() { mysql_free_result(result_); }

std::string_view MysqlResult::Field(size_t row, size_t field) const {
  if (row >= rows_.size() || field >= fieldCount_ || !rows_[row][field]) return {};
  // The stored length is used rather than the terminator, so values with zero bytes stay whole.
  return {rows_[row][field], lengths_[row * fieldCount_ + field]};
}

// mysql_init can yield null; every method checks mysql_ before use.
MysqlClient::MysqlClient(platform::BlockingLookup lookup) : lookup_(std::move(lookup)), mysql_(mysql_init(nullptr)) {}

MysqlClient::~MysqlClient() { Close(); }

std::string MysqlClient::AddressToConnect(const std::string& host, std::chrono::seconds limit) {
  // An empty host or "localhost" goes to the library unchanged, which then uses the local socket.
  if (host.empty() || host == "localhost") return host;  // the local server's socket
  const platform::HostLookup found = platform::LookUpHostWithin(host, limit, lookup_);
  if (found.outcome == platform::HostLookup::Outcome::kFound) return found.address;
  lookupError_ = "Unknown MySQL server host '" + host + "' (" + found.reason + ")";
  return "";
}

bool MysqlClient::Connect(const MysqlSettings& settings) {
  if (!mysql_) return false;
  lookupError_.clear();
  const std::chrono::seconds limit{settings.connectTimeoutSeconds};
  const auto started = std::chrono::steady_clock::now();
  const std::string address = AddressToConnect(settings.host, limit);
  // Assigns and returns false in one step; the library is never called.
  if (!lookupError_.empty()) return connected_ = false;
  // The lookup's time counts against the connect time, and the server gets at least a second.
  const auto spent = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  // Example: a 10-second limit with a 3-second lookup leaves 7; a 12-second lookup still leaves 1.
  unsigned int timeout = static_cast<unsigned int>(std::max<int64_t>(1, (limit - spent).count()));
  unsigned int off = 0;
  mysql_options(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_options(mysql_, MYSQL_OPT_READ_TIMEOUT, &settings.ioTimeoutSeconds);
  mysql_options(mysql_, MYSQL_OPT_WRITE_TIMEOUT, &settings.ioTimeoutSeconds);
  mysql_options(mysql_, MYSQL_OPT_LOCAL_INFILE, &off);
  mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (settings.compress) mysql_options(mysql_, MYSQL_OPT_COMPRESS, nullptr);
  // An empty name passes null, so no default database is selected.
  const char* database = settings.database.empty() ? nullptr : settings.database.c_str();
  connected_ = mysql_real_connect(mysql_, address.c_str(), settings.user.c_str(), settings.password.c_str(), database,
                                  settings.port, nullptr, 0) != nullptr;
  return connected_;
}

void MysqlClient::NoteFailure() {
  unsigned int error = mysql_errno(mysql_);
  // Only lost-server errors clear connected_; a failed statement leaves the connection usable.
  if (error == CR_SERVER_GONE_ERROR || error == CR_SERVER_LOST) connected_ = false;
}

bool MysqlClient::Query(std::string_view sql, std::unique_ptr<MysqlResult>& rows) {
  // Cleared first, so every failure path leaves rows empty.
  rows.reset();
  if (!mysql_ || !connected_) return false;
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) {
    NoteFailure();
    return false;
  }
  if (MYSQL_RES* result = mysql_store_result(mysql_)) {
    rows = std::make_unique<MysqlResult>(result);
    return true;
  }
  // No result but zero fields means the statement returns no rows: success with rows empty.
  // Otherwise storing the result failed.
  if (mysql_field_count(mysql_) == 0) return true;  // no rows to return
  NoteFailure();
  return false;
}

std::string MysqlClient::Stat() {
  if (!mysql_ || !connected_) return "";
  const char* status = mysql_stat(mysql_);
  if (!status || mysql_errno(mysql_) != 0) {
    NoteFailure();
    return "";
  }
  return status;
}

std::string MysqlClient::LastError() const {
  if (!lookupError_.empty()) return lookupError_;
  // A lookup error wins over the library's message until the next Connect clears it.
  return mysql_ ? mysql_error(mysql_) : "";
}

uint64_t MysqlClient::LastInsertId() const { return mysql_ ? mysql_insert_id(mysql_) : 0; }

void MysqlClient::Close() {
  // Safe to call twice; the destructor calls it again.
  if (mysql_) mysql_close(mysql_);
  mysql_ = nullptr;
  connected_ = false;
}

}  // namespace lf::data
