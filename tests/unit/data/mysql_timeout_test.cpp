// A MySQL server that finishes the login and then stays silent: a statement ends with the
// client's read time-out and its error, instead of waiting for ever.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/mysql_client.h"
#include "net_fixture.h"

namespace lf::data {
namespace {

TEST(MysqlTimeout, ASilentServerEndsTheStatementWithAnError) {
  lf::testing::Child server("python3", {QString(LF_SOURCE_DIR) + "/tests/servers/mysql_silent_server.py"});
  const std::string port = server.ReadLine(120000);
  ASSERT_FALSE(port.empty()) << server.Output();

  MysqlSettings settings;
  settings.host = "127.0.0.1";
  settings.port = static_cast<unsigned int>(std::stoi(port));
  settings.user = "someone";
  settings.compress = false;
  settings.ioTimeoutSeconds = 1;
  MysqlClient client;
  ASSERT_TRUE(client.Connect(settings)) << client.LastError();
  std::unique_ptr<MysqlResult> rows;
  EXPECT_FALSE(client.Query("SELECT 1", rows));
  EXPECT_NE(client.LastError().find("Lost connection"), std::string::npos) << client.LastError();
}

}  // namespace
}  // namespace lf::data
