#pragma once
// The family "MySQL": the current client and the current result. Without a client or a result
// the commands answer "false", "0" or "" and touch nothing.
#include <memory>

#include "data/mysql_client.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::data {

class MysqlFamily {
 public:
  MysqlFamily();
  ~MysqlFamily();

  void RegisterCommands(bridge::CommandTable& table);

 private:
  void Connect(bridge::CommandContext& ctx);
  void GetField(bridge::CommandContext& ctx);
  std::string Results(std::string_view fieldSeparator, std::string_view recordSeparator);
  // Closes and frees the current client; a client that is replaced is closed too, so a movie
  // that reconnects does not pile up connections on the server.
  void DropClient();

  std::unique_ptr<MysqlClient> client_;
  std::unique_ptr<MysqlResult> result_;
  uint64_t currentRow_ = 0;  // may stand past the last row
};

}  // namespace lf::data
