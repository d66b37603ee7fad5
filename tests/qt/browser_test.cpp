// The browser commands on Qt WebEngine in a view over a widget, against two pages that the test
// serves on 127.0.0.1: title, address, the source's marker, back and forward, busy, and a named
// target that opens in the browser itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "browser/qt_web_browser.h"
#include "event_pump.h"
#include "families/headless_bridge.h"
#include "services/qt_embedded_views.h"

namespace {

using lf::qttest::PumpUntil;
// Answers every request with the page of its path, or 404.
class PageServer {
 public:
  // The constructor wires each incoming connection so that every readyRead goes to Answer, and the
  // socket is deleted on disconnect; passing the socket as the context object ties both lambdas to
  // the socket's lifetime. Listening on LocalHost without a port takes any free one, which Url
  // then reads back.
  explicit PageServer(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    server_.listen(QHostAddress::LocalHost);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
  }

 private:
  // Request bytes build up in request_ until the blank line that ends the head. The path is the
  // text between the first two spaces: "GET /a.html HTTP/1.1" gives start 4 and path "/a.html".
  // Any request body is ignored.
  void Answer(QTcpSocket* socket) {
    request_ += socket->readAll().toStdString();
    if (request_.find("\r\n\r\n") == std::string::npos) return;
    const size_t start = request_.find(' ') + 1;
    const std::string path = request_.substr(start, request_.find(' ', start) - start);
    // request_ is a single buffer for every socket, so it is emptied here for the next request to
    // begin fresh.
    request_.clear();
    const auto page = pages_.find(path);
    const std::string body = page == pages_.end() ? "not found" : page->second;
    const std::string status = page == pages_.end() ? "404 Not Found" : "200 OK";
    // Content-Length is the body's size, so the 404 body "not found" sends 9. With "Connection:
    // close" and the disconnect below, each connection carries exactly one answer.
    socket->write(("HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body)
                      .c_str());
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  std::map<std::string, std::string> pages_;
  std::string request_;
};

// SetUp shows a 400x300 widget and waits for it to be exposed, hands it to views_ as the movie
// widget, and only then builds the wiring and installs the Qt browser backend over views_. Percent
// placements in the tests are taken from this 400x300 size.
class QtBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    movie_.resize(400, 300);
    movie_.show();
    ASSERT_TRUE(PumpUntil([&] { return movie_.windowHandle() && movie_.windowHandle()->isExposed(); }, 5000));
    views_.SetMovieWidget(&movie_);
    wiring_ = std::make_unique<lf::families::BridgeWiring>(player_, host_, services_,
                                                           [] { return std::vector<std::string>(); });
    wiring_->Families().Browser().SetBackend(lf::browser::MakeQtBrowserBackend(views_));
  }
  // Drops the wiring before the fixture's other members are destroyed.
  void TearDown() override { wiring_.reset(); }

  // Commands go in as FS commands named "lumenforge.<word>", and their arguments are
  // comma-separated quoted strings.
  void Run(const std::string& word, const std::string& args = "") {
    player_.SimulateFSCommand("lumenforge." + word, args);
  }
  // Passes "r" as the argument and reads the player variable "r" back, so a command that writes
  // nothing shows up as "(unset)".
  std::string Result(const std::string& word) {
    Run(word, "r");
    return player_.Lookup("r").value_or("(unset)");
  }
  static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

  QWidget movie_;
  lf::services::QtEmbeddedViews views_;
  lf::families::HeadlessHost host_;
  lf::player::HeadlessPlayer player_;
  lf::services::HeadlessWindow window_;
  lf::services::HeadlessDesktop desktop_{&window_};
  lf::services::QtEventLoop loop_;
  lf::services::HeadlessScreenGrabber screen_;
  // services_ keeps references to members declared above it, and desktop_ refers to window_, so
  // these declarations must stay in this order.
  lf::services::Services services_{host_, window_, desktop_, loop_, views_, screen_};
  std::unique_ptr<lf::families::BridgeWiring> wiring_;
};

TEST_F(QtBrowser, NavigatesTwoLocalPages) {
  PageServer server({{"/a.html", "<html><head><title>Page A</title></head><body>marker-a</body></html>"},
                     {"/b.html", "<html><head><title>Page B</title></head><body>marker-b</body></html>"}});
  const std::string a = server.Url("/a.html"), b = server.Url("/b.html");

  // Arguments are x, y, width, height and the address. The first view created is number 1, and it
  // is checked at exactly 10,20,300,200.
  Run("browserload", "\"10\",\"20\",\"300\",\"200\"," + Quoted(a));
  ASSERT_NE(views_.Container(1), nullptr);
  EXPECT_EQ(views_.Container(1)->geometry(), QRect(10, 20, 300, 200));
  // The source waits for the page to finish loading.
  EXPECT_NE(Result("getbrowserdata").find("marker-a"), std::string::npos);
  EXPECT_EQ(Result("browserisbusy"), "false");
  EXPECT_EQ(Result("browsertitle"), "Page A");
  EXPECT_EQ(Result("browseraddress"), a);

  Run("browsergoto", Quoted(b));
  EXPECT_NE(Result("getbrowserdata").find("marker-b"), std::string::npos);
  EXPECT_EQ(Result("browsertitle"), "Page B");

  Run("browserback");
  EXPECT_NE(Result("getbrowserdata").find("marker-a"), std::string::npos);
  EXPECT_EQ(Result("browseraddress"), a);
  Run("browserforward");
  EXPECT_NE(Result("getbrowserdata").find("marker-b"), std::string::npos);
  EXPECT_EQ(Result("browseraddress"), b);
  EXPECT_EQ(Result("browserisbusy"), "false");

  // A name that no frame has opens a window, which is the browser itself.
  Run("browsergoto_target", Quoted(a) + ",\"elsewhere\"");
  // Navigating to a named target completes asynchronously, so the address is asked for again on
  // each turn of the loop for up to 10 s.
  EXPECT_TRUE(PumpUntil([&] { return Result("browseraddress") == a; }, 10000)) << Result("browseraddress");

  // Centred at 50 percent of the 400x300 movie gives 200x150 at ((400-200)/2, (300-150)/2) = (100,
  // 75).
  Run("browsersize_per", "\"c\",\"c\",\"50\",\"50\"");
  EXPECT_EQ(views_.Container(1)->geometry(), QRect(100, 75, 200, 150));
  // Closing only hides the container, so Container(1) can still be inspected afterwards.
  Run("browserclose");
  EXPECT_FALSE(views_.Container(1)->isVisible());
}

TEST_F(QtBrowser, BackOnTheFirstPageAndAMissingPageDoNotFail) {
  PageServer server(std::map<std::string, std::string>{{"/a.html", "<title>Only</title>only-page"}});
  Run("browserload_per", "\"l\",\"t\",\"50\",\"50\"," + Quoted(server.Url("/a.html")));
  // Left and top at 50 percent of the 400x300 movie give 200x150 at the origin.
  EXPECT_EQ(views_.Container(1)->geometry(), QRect(0, 0, 200, 150));
  EXPECT_NE(Result("getbrowserdata").find("only-page"), std::string::npos);
  // With no history behind the first page, back leaves the address unchanged.
  Run("browserback");
  EXPECT_EQ(Result("browseraddress"), server.Url("/a.html"));
  // The server's 404 page still loads as a page: its body "not found" becomes the source, and the
  // browser is no longer busy.
  Run("browsergoto", Quoted(server.Url("/missing.html")));
  EXPECT_NE(Result("getbrowserdata").find("not found"), std::string::npos);
  EXPECT_EQ(Result("browserisbusy"), "false");
}

}  // namespace
