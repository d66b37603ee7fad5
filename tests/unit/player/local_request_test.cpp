// The loopback server's decisions without a socket: which request heads are read,
// and what each request path may reach in a served folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files.h"
#include "player/local_request.h"
#include "player/served_file.h"

namespace {

using namespace lf::player;
using http::ParseOutcome;
using http::ParseRequestHead;

// Routes are reachable only under "/" followed by this value. An all-f value of the same length,
// or the value without its first character, gets 404.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// Builds a complete head ending in a blank line. The default gives it one Host header.
std::string Get(const std::string& target, const std::string& headers = "Host: 127.0.0.1\r\n") {
  return "GET " + target + " HTTP/1.1\r\n" + headers + "\r\n";
}

TEST(LocalRequest, ReadsOnlyWellFormedBodylessHeads) {
  struct Case {
    std::string name;
    std::string bytes;
    ParseOutcome outcome;
  };
  // This request line is longer than kMaxRequestLine and never ends, so the parser must report
  // kTooLarge rather than wait for more bytes.
  const std::string longLine = "GET /" + std::string(http::kMaxRequestLine, 'a');
  std::string manyHeaders;
  // i runs from 0 to kMaxHeaderLines inclusive, which is one header line over the limit.
  for (size_t i = 0; i <= http::kMaxHeaderLines; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
  for (const Case& c : {
           // kNeedMore means no blank line has arrived yet. kBadRequest covers a malformed line, a
           // header that announces a body, and a bad or NUL percent-escape. kTooLarge covers a
           // line, head or header count over its limit.
           Case{"plain", Get("/t/index.html"), ParseOutcome::kRequest},
           Case{"no headers", "HEAD /t/a HTTP/1.0\r\n\r\n", ParseOutcome::kRequest},
           Case{"zero length", Get("/t/a", "Content-Length: 0\r\n"), ParseOutcome::kRequest},
           Case{"head not ended", "GET /t/a HTTP/1.1\r\nHost: x\r\n", ParseOutcome::kNeedMore},
           Case{"line not ended", "GET /t/a HT", ParseOutcome::kNeedMore},
           Case{"empty line first", "\r\n\r\n", ParseOutcome::kBadRequest},
           Case{"two spaces", "GET  /t/a HTTP/1.1\r\n\r\n", ParseOutcome::kBadRequest},
           Case{"no version", "GET /t/a\r\n\r\n", ParseOutcome::kBadRequest},
           Case{"other protocol", "GET /t/a HTTP/2.0\r\n\r\n", ParseOutcome::kBadRequest},
           Case{"lower-case method", "get /t/a HTTP/1.1\r\n\r\n", ParseOutcome::kBadRequest},
           Case{"absolute form", Get("http://127.0.0.1/t/a"), ParseOutcome::kBadRequest},
           Case{"header without colon", Get("/t/a", "Host\r\n"), ParseOutcome::kBadRequest},
           Case{"folded header", Get("/t/a", "Host: x\r\n more\r\n"), ParseOutcome::kBadRequest},
           Case{"bare line feed inside", Get("/t/a", "Host: x\nX: y\r\n"), ParseOutcome::kBadRequest},
           Case{"body announced", Get("/t/a", "Content-Length: 5\r\n"), ParseOutcome::kBadRequest},
           Case{"chunked body", Get("/t/a", "Transfer-Encoding: chunked\r\n"), ParseOutcome::kBadRequest},
           Case{"broken escape", Get("/t/a%zz"), ParseOutcome::kBadRequest},
           Case{"cut escape", Get("/t/a%2"), ParseOutcome::kBadRequest},
           Case{"NUL escape", Get("/t/a%00.txt"), ParseOutcome::kBadRequest},
           Case{"raw high byte", Get("/t/caf\xC3\xA9"), ParseOutcome::kBadRequest},
           Case{"endless request line", longLine, ParseOutcome::kTooLarge},
           Case{"long request line", longLine + " HTTP/1.1\r\n\r\n", ParseOutcome::kTooLarge},
           Case{"endless head", Get("/t/a", "X: " + std::string(http::kMaxRequestHead, 'b')), ParseOutcome::kTooLarge},
           Case{"too many headers", Get("/t/a", manyHeaders), ParseOutcome::kTooLarge},
       }) {
    EXPECT_EQ(ParseRequestHead(c.bytes).outcome, c.outcome) << c.name;
  }
}

TEST(LocalRequest, OnlyNamesWithAContentHashMayBeCached) {
  // A name counts as hashed only with a run of at least 16 lower-case hex digits right before its
  // extension. 15 digits, upper case, a non-hex letter, or no extension at all fail.
  const std::pair<const char*, bool> cases[] = {
      {"core.ruffle.c80159b526e567babaf5.js", true},
      {"72a20ef1c0b8ceb37720.wasm", true},
      {"sub/826bb0938097485a2c9d.wasm", true},
      {"ruffle.js", false},  // the loader keeps its name across versions
      {"package.json", false},
      {"c80159b526e567babaf5", false},            // no extension: the digits are the whole name
      {"core.ruffle.c80159b526e567ba.js", true},  // 16 digits
      {"core.ruffle.c80159b526e567b.js", false},  // 15
      {"core.ruffle.C80159B526E567BABAF5.js", false},
      {"x.c80159b526e567babafg.js", false},
  };
  for (const auto& [name, hashed] : cases) EXPECT_EQ(http::IsContentHashedName(name), hashed) << name;
}

TEST(LocalRequest, DecodesThePathAndConsumesOneRequestAtATime) {
  const std::string first = Get("/t/movie%20one.swf?x=1#frag");
  // Two requests share one buffer. consumed covers only the first, so the second can be parsed
  // from that offset.
  const http::ParseResult parsed = ParseRequestHead(first + Get("/t/second"));
  ASSERT_EQ(parsed.outcome, ParseOutcome::kRequest);
  EXPECT_EQ(parsed.head.method, "GET");
  // The query and fragment are dropped, and %20 is decoded to a space.
  EXPECT_EQ(parsed.head.path, "/t/movie one.swf");
  EXPECT_EQ(parsed.consumed, first.size());
}

// A served folder with the things a request must not reach beside the ones it may.
class ServedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    root_ = dir_ / "served";
    fs::create_directories(root_ + "/sub");
    fs::create_directories(dir_ / "outside");
    lf::testing::WriteFile(root_ + "/a.txt", "alpha");
    lf::testing::WriteFile(root_ + "/sub/b.js", "beta");
    lf::testing::WriteFile(root_ + "/.hidden", "hidden");
    lf::testing::WriteFile(dir_ / "outside/secret.txt", "secret");
    // A relative link resolving inside the folder, beside links that leave it by absolute file
    // path and through a directory.
    fs::create_symlink("a.txt", root_ + "/link-in");
    fs::create_symlink(dir_ / "outside/secret.txt", root_ + "/link-out");
    fs::create_symlink("../outside", root_ + "/dir-out");
    // A device link and a FIFO are not regular files even though they sit inside the folder.
    fs::create_symlink("/dev/zero", root_ + "/zero");
    ASSERT_EQ(::mkfifo((root_ + "/fifo").c_str(), 0600), 0);
    // Two fixed names are answered by name, and one folder is served from disk.
    routes_.AddFixed("index.html");
    routes_.AddFixed("movie/m.swf");
    routes_.AddFolder("ruffle");
  }

  // What the server answers for a request target: the status, and for files, their contents.
  std::pair<int, std::string> Answer(const std::string& target, const std::string& method = "GET") {
    // Answer follows the server's steps: parse the head, let the route table decide, then open the
    // file under root_. Fixed routes return their name as the body in this test.
    const http::ParseResult parsed = ParseRequestHead(method + " " + target + " HTTP/1.1\r\n\r\n");
    if (parsed.outcome != ParseOutcome::kRequest) return {400, ""};
    const http::Route route = routes_.Decide(parsed.head);
    if (route.kind == http::Route::Kind::kStatus) return {route.status, ""};
    if (route.kind == http::Route::Kind::kBytes) return {200, route.name};
    ServedFileResult opened = OpenServedFile(root_, route.relative);
    if (opened.status != 200) return {opened.status, ""};
    // The buffer is sized from the opened file, and the read must fill it completely.
    std::string body(opened.file.size(), '\0');
    EXPECT_EQ(::read(opened.file.fd(), body.data(), body.size()), ssize_t(body.size()));
    return {200, body};
  }

  lf::testing::TempDir dir_;
  std::string root_;
  http::RouteTable routes_{kToken};
};

TEST_F(ServedFolder, RequestPathsReachOnlyRegularFilesInsideTheFolder) {
  const std::string t = std::string("/") + kToken;
  struct Case {
    std::string target;
    int status;
    std::string body;
  };
  for (const Case& c : {
           // "." and ".." segments, plain or percent-encoded, are refused, as are a dot-file, a
           // trailing slash, an encoded backslash, an empty segment, links leaving the folder and
           // non-regular files. An encoded "/" between ordinary names is allowed.
           Case{t + "/index.html", 200, "index.html"},
           Case{t + "/movie/m.swf", 200, "movie/m.swf"},
           Case{t + "/ruffle/a.txt", 200, "alpha"},
           Case{t + "/ruffle/a.txt?v=2", 200, "alpha"},
           Case{t + "/ruffle/sub/b.js", 200, "beta"},
           Case{t + "/ruffle/sub%2Fb.js", 200, "beta"},
           Case{t + "/ruffle/link-in", 200, "alpha"},
           Case{t + "/ruffle//etc/passwd", 403, ""},
           Case{t + "/ruffle/../outside/secret.txt", 403, ""},
           Case{t + "/ruffle/%2e%2e/outside/secret.txt", 403, ""},
           Case{t + "/ruffle/sub/..%2F..%2Foutside/secret.txt", 403, ""},
           Case{t + "/ruffle/./a.txt", 403, ""},
           Case{t + "/ruffle/.hidden", 403, ""},
           Case{t + "/ruffle/sub/", 403, ""},
           Case{t + "/ruffle/a%5Cb", 403, ""},
           Case{t + "//ruffle/a.txt", 403, ""},
           Case{t + "/ruffle/link-out", 403, ""},
           Case{t + "/ruffle/dir-out/secret.txt", 403, ""},
           Case{t + "/ruffle/zero", 403, ""},
           Case{t + "/ruffle/fifo", 403, ""},
           Case{t + "/ruffle/sub", 403, ""},
           Case{t + "/ruffle/missing.txt", 404, ""},
           Case{t + "/ruffle", 404, ""},
           Case{t + "/base/a.txt", 404, ""},
           Case{t + "/", 404, ""},
           Case{t, 404, ""},
           Case{"/", 404, ""},
           Case{"/ffffffffffffffffffffffffffffffff/index.html", 404, ""},
           Case{"/" + std::string(kToken).substr(1) + "/index.html", 404, ""},
       }) {
    EXPECT_EQ(Answer(c.target), std::make_pair(c.status, c.body)) << c.target;
  }
  // A known path with POST gives 405, while HEAD is answered like GET.
  EXPECT_EQ(Answer(t + "/index.html", "POST").first, 405);
  EXPECT_EQ(Answer(t + "/ruffle/a.txt", "HEAD").first, 200);
}

TEST_F(ServedFolder, AFolderReachedThroughALinkIsItsRealPath) {
  // The folder is resolved to its real path, so reaching it through a link changes nothing. Files
  // inside are served, a link leading out is still refused, and a folder that does not exist gives
  // 404.
  std::filesystem::create_symlink(root_, dir_ / "linked-root");
  EXPECT_EQ(OpenServedFile(dir_ / "linked-root", "a.txt").status, 200);
  EXPECT_EQ(OpenServedFile(dir_ / "linked-root", "link-out").status, 403);
  EXPECT_EQ(OpenServedFile(dir_ / "no-such-folder", "a.txt").status, 404);
}

}  // namespace
