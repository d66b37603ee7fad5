// The loopback server over a real socket on 127.0.0.1: what it refuses, and that
// bodies arrive whole and in order on one connection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include "player/qt_local_server.h"

namespace {

using lf::player::LocalServer;

// One parsed HTTP response: the status code and exactly Content-Length bytes of body.
struct Response {
  int status = 0;
  QByteArray body;
};

// Reads HTTP/1.1 responses with a Content-Length from what the socket received.
QList<Response> ParseResponses(QByteArray data) {
  // Each round reads one head, finds the Content-Length case-insensitively (16 is the length of
  // "content-length: "), and then removes head and body, so pipelined answers come out in order.
  // Parsing stops at the first response that is incomplete or has no length.
  QList<Response> out;
  while (true) {
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) return out;
    const QByteArray head = data.left(end);
    const qsizetype at = head.toLower().indexOf("content-length: ");
    // When no length header exists, at is -1 and this value is meaningless, but the check below
    // returns before it is used.
    const qsizetype length = head.mid(at + 16, head.indexOf("\r\n", at) - at - 16).toLongLong();
    if (at < 0 || data.size() < end + 4 + length) return out;
    // The status is bytes 9 to 11 of the status line: "HTTP/1.1 403 Forbidden" gives 403.
    out.append({head.mid(9, 3).toInt(), data.mid(end + 4, length)});
    data.remove(0, end + 4 + length);
  }
}

// Sends raw bytes and turns the event loop (the server runs on this thread) until
// `count` responses arrived or the server closed the connection.
QList<Response> Exchange(quint16 port, const QByteArray& request, int count = 1, bool* closed = nullptr) {
  // The whole request is written at once. The loop turns the event loop so the server on this
  // thread can run, and stops on reaching count responses, after 10 s, or when the socket
  // disconnects.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  socket.write(request);
  QByteArray received;
  QElapsedTimer timer;
  timer.start();
  while (ParseResponses(received).size() < count && timer.elapsed() < 10000 &&
         socket.state() != QAbstractSocket::UnconnectedState) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    received += socket.readAll();
  }
  // Picks up any bytes that arrived together with the close.
  received += socket.readAll();
  // Keeps pumping until the server has closed the connection or 10 s have passed.
  if (closed) {
    while (socket.state() != QAbstractSocket::UnconnectedState && timer.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    *closed = socket.state() == QAbstractSocket::UnconnectedState;
  }
  return ParseResponses(received);
}

class LocalServerTest : public testing::Test {
 protected:
  // The served folder holds a small page, a dotfile, a big file, a symlink to /dev/zero and a
  // FIFO. The same folder is served under two names, base and ruffle, next to one in-memory page.
  void SetUp() override {
    ASSERT_TRUE(QDir(dir_.path()).mkpath("served"));
    served_ = dir_.filePath("served");
    Write(served_ + "/page.txt", "hello");
    Write(served_ + "/.hidden", "hidden");
    big_.resize(3 * 1024 * 1024 + 17);
    // The value changes with each 4096-byte block as well as with each byte, so a repeated or
    // misplaced chunk would make the body differ.
    for (qsizetype i = 0; i < big_.size(); ++i) big_[i] = char(i * 7 + i / 4096);
    Write(served_ + "/big.bin", big_);
    ASSERT_TRUE(QFile::link("/dev/zero", served_ + "/zero"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(served_ + "/fifo").constData(), 0600), 0);
    server_.AddBytes("index.html", "<p>page</p>", "text/html");
    server_.AddFolder("base", served_);
    server_.AddFolder("ruffle", served_);
    ASSERT_TRUE(server_.Start());
    port_ = quint16(QUrl(server_.BaseUrl()).port());
  }

  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Every path starts with the server's token as its first segment.
  QByteArray Get(const QString& path) const {
    return "GET /" + server_.Token().toLatin1() + "/" + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  }

  QTemporaryDir dir_;
  QString served_;
  QByteArray big_;
  LocalServer server_{QStringLiteral("00112233445566778899aabbccddeeff")};
  quint16 port_ = 0;
};

// A double slash names an absolute path outside the folder, and a path with ".." is refused even
// though it resolves back inside. Dotfiles, devices and FIFOs are refused with 403 as well; a
// missing file is 404.
TEST_F(LocalServerTest, RefusesWhatLiesOutsideItsFoldersAndAnythingButRegularFiles) {
  struct Case {
    QString path;
    int status;
  };
  for (const Case& c :
       {Case{"index.html", 200}, Case{"base/page.txt", 200}, Case{"base//etc/passwd", 403},
        Case{"ruffle//etc/hostname", 403}, Case{"base/.hidden", 403}, Case{"base/../served/page.txt", 403},
        Case{"base/zero", 403}, Case{"base/fifo", 403}, Case{"base/none", 404}}) {
    const QList<Response> answers = Exchange(port_, Get(c.path));
    ASSERT_EQ(answers.size(), 1) << c.path.toStdString();
    EXPECT_EQ(answers[0].status, c.status) << c.path.toStdString();
  }
  // A request under another token is answered 404, not 403.
  const QList<Response> wrongToken =
      Exchange(port_, "GET /ffffffffffffffffffffffffffffffff/index.html HTTP/1.1\r\n\r\n");
  ASSERT_EQ(wrongToken.size(), 1);
  EXPECT_EQ(wrongToken[0].status, 404);
}

TEST_F(LocalServerTest, MalformedAndOversizedHeadsGetAnAnswerAndTheConnectionCloses) {
  struct Case {
    QByteArray request;
    int status;
  };
  // A request line that cannot be parsed and a bad percent escape give 400. A 64 KiB header that
  // never ends gives 431, so the server must judge the head by its size before any blank line
  // arrives. In each case it answers and then closes the connection.
  for (const Case& c : {Case{"NONSENSE\r\n\r\n", 400}, Case{Get("base/page.txt%zz"), 400},
                        Case{"GET /x HTTP/1.1\r\nX: " + QByteArray(64 * 1024, 'a'), 431}}) {
    bool closed = false;
    const QList<Response> answers = Exchange(port_, c.request, 1, &closed);
    ASSERT_EQ(answers.size(), 1) << c.request.left(40).toStdString();
    EXPECT_EQ(answers[0].status, c.status);
    EXPECT_TRUE(closed);
  }
}

// Four requests go out in one write; the answers must come back in request order, with the 3 MiB
// body complete and byte for byte equal.
TEST_F(LocalServerTest, StreamsLargeFilesWholeAndAnswersPipelinedRequestsInOrder) {
  const QList<Response> answers =
      Exchange(port_, Get("base/big.bin") + Get("base/page.txt") + Get("base/.hidden") + Get("index.html"), 4);
  ASSERT_EQ(answers.size(), 4);
  EXPECT_EQ(answers[0].status, 200);
  EXPECT_TRUE(answers[0].body == big_) << "sent " << answers[0].body.size() << " of " << big_.size() << " bytes";
  EXPECT_EQ(answers[1].body, "hello");
  EXPECT_EQ(answers[2].status, 403);
  EXPECT_EQ(answers[3].body, "<p>page</p>");
}

}  // namespace
