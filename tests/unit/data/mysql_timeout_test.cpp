// Silent peers end MySQL commands with an error instead of holding the player: a server that
// finishes the login and then says nothing, and a host name no resolver answers for.
#include <gtest/gtest.h>

#include <future>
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

TEST(MysqlTimeout, AHostNameNoResolverAnswersForEndsTheConnectWithAnError) {
  // The resolver answers only once the test is over, as one whose servers are silent.
  std::promise<void> testOver;
  const platform::BlockingLookup silent = [answer = testOver.get_future().share()](const std::string&) {
    answer.wait();
    return platform::HostLookup{};
  };
  MysqlSettings settings;
  settings.host = "db.example";
  settings.connectTimeoutSeconds = 1;
  MysqlClient client(silent);
  EXPECT_FALSE(client.Connect(settings));
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(client.LastError(), "Unknown MySQL server host 'db.example' (no answer within 1 s)");
  testOver.set_value();
}

}  // namespace
}  // namespace lf::data
