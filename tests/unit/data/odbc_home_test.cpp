// The ODBC driver manager keeps the user's data sources where $HOME says, not in the home of the
// password database: a player run with a home of its own (a sandbox, a test) leaves the real
// home alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/connection_string.h"
#include "data/database.h"

namespace lf::data {
namespace {

namespace fs = std::filesystem;

TEST(OdbcHome, DataSourcesAreLookedUpUnderHome) {
  static int argc = 1;
  static char name[] = "odbc_home_test";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);  // Qt SQL loads its drivers through the application
  const fs::path home = fs::temp_directory_path() / ("odbc_home_" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("ODBCINI");

  const auto database = MakeQtDatabase();
  const DatabaseTarget target = MapConnection(ConnectionProperties::Parse("DSN=no such source;UID=someone"),
                                              [](std::string_view path) { return std::string(path); });
  EXPECT_THROW(database->Open(target), std::runtime_error);
  EXPECT_EQ(std::string(std::getenv("ODBCINI") ? std::getenv("ODBCINI") : ""), (home / ".odbc.ini").string());
  EXPECT_TRUE(fs::exists(home / ".odbc.ini")) << "the driver manager looked elsewhere";
  fs::remove_all(home);
}

}  // namespace
}  // namespace lf::data
