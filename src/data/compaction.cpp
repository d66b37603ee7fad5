// Compaction of a SQLite database: VACUUM INTO a fresh file beside it, then an atomic rename over
// it. A reader never sees half a file, and nothing is deleted before the copy is complete.
#include <sys/stat.h>
#include <unistd.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "data/database.h"

namespace lf::data {

namespace {

// An empty file of our own beside `path` (VACUUM INTO accepts an empty target).
std::string CreateSibling(const std::string& path) {
  std::string pattern = path + ".compact-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("Cannot create the compacted copy of '" + path + "': " + std::strerror(errno));
  close(fd);
  return name.data();
}

void VacuumInto(const std::string& source, const std::string& target) {
  static int counter = 0;
  const QString name = QStringLiteral("lumenforge-compact-%1").arg(++counter);
  std::string error;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QStringLiteral("file:") +
                       QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(source), "/")) +
                       QStringLiteral("?mode=ro"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
      error = db.lastError().text().toStdString();
    } else {
      QSqlQuery query(db);
      query.prepare(QStringLiteral("VACUUM INTO ?"));
      query.addBindValue(QString::fromStdString(target));
      if (!query.exec()) error = query.lastError().text().toStdString();
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  if (!error.empty()) throw std::runtime_error(error);
}

}  // namespace

void CompactSqliteFile(const std::string& nativePath) {
  struct stat original {};
  if (stat(nativePath.c_str(), &original) != 0) throw std::runtime_error("Could not find file '" + nativePath + "'.");
  const std::string sibling = CreateSibling(nativePath);
  try {
    VacuumInto(nativePath, sibling);
    if (chmod(sibling.c_str(), original.st_mode & 07777) != 0 || rename(sibling.c_str(), nativePath.c_str()) != 0) {
      throw std::runtime_error("Cannot replace '" + nativePath + "': " + std::strerror(errno));
    }
  } catch (...) {
    std::remove(sibling.c_str());
    throw;
  }
}

}  // namespace lf::data
