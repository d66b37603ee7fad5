// Reading requests, their parameters, the requests refused for safety, and the answers' form.
#include <gtest/gtest.h>

#include <map>

#include "net/httpserver/http_operations.h"
#include "net/httpserver/http_request.h"

namespace {

namespace http = lf::net::httpserver;
using State = http::ParseResult::State;

TEST(HttpRequest, ParsesCompleteRequestsAndWaitsForTheRest) {
  struct Case {
    std::string received;
    State state;
    // Stays 0 for complete and incomplete cases; only a refused case carries an HTTP status code.
    int status = 0;
  };
  // Long enough that each case built from it is refused with 431, whether it sits in a header
  // value, in a header line that has not ended yet, or in the request target.
  const std::string big(9000, 'x');
  // Incomplete means the blank line or the Content-Length body has not all arrived. 501 covers the
  // PUT method and chunked bodies, 505 an unknown version, 400 malformed lines and bytes, and 413
  // a declared body that is too long, including one too big for any integer (65537 is refused
  // while 5 is accepted).
  const Case cases[] = {
      {"GET /?get&a HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n", State::kComplete},
      {"GET /?get&a HTTP/1.1\nHost: x\n\n", State::kComplete},  // bare LF line ends
      {"GET /?get&a\r\n", State::kComplete},                    // no version: HTTP/0.9
      {"GET /?get&a HTTP/1.1\r\nHost: x\r\n", State::kIncomplete},
      {"GET /?get", State::kIncomplete},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", State::kIncomplete},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde", State::kComplete},
      {"PUT / HTTP/1.1\r\n\r\n", State::kRefused, 501},
      {"GET / HTTP/2.0\r\n\r\n", State::kRefused, 505},
      {"GET\r\n", State::kRefused, 400},
      {"GET / HTTP/1.1 extra\r\n\r\n", State::kRefused, 400},
      {"GET / HTTP/1.1\r\nno colon\r\n\r\n", State::kRefused, 400},
      {std::string("GET /?set&a\0b&1 HTTP/1.1\r\n\r\n", 28), State::kRefused, 400},  // a raw NUL, unlike %00
      {"GET /?x\x01 HTTP/1.1\r\n\r\n", State::kRefused, 400},
      {std::string("GET / HTTP/1.1\r\nA: x\0y\r\n\r\n", 26), State::kRefused, 400},
      {"GET / HTTP/1.1\r\nA: 1\r\n folded\r\n\r\n", State::kRefused, 400},
      {"POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", State::kRefused, 400},
      {"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", State::kRefused, 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", State::kRefused, 501},
      {"POST / HTTP/1.1\r\nContent-Length: 65537\r\n\r\n", State::kRefused, 413},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", State::kRefused, 413},
      {"GET / HTTP/1.1\r\nA: " + big + "\r\n\r\n", State::kRefused, 431},
      {"GET / HTTP/1.1\r\nA: " + big, State::kRefused, 431},  // refused before the line ends
      {"GET /" + big, State::kRefused, 431},
  };
  for (const Case& c : cases) {
    const http::ParseResult r = http::ParseRequest(c.received);
    // Only the first 80 bytes are printed, so a failing case is named without dumping 9000 bytes.
    EXPECT_EQ(r.state, c.state) << c.received.substr(0, 80);
    EXPECT_EQ(r.status, c.status) << c.received.substr(0, 80);
  }
  // Header names match whatever their case, and values lose the spaces on both sides; the body is
  // cut at Content-Length, so the trailing NEXT never becomes part of it.
  const http::ParseResult post = http::ParseRequest(
      "POST /p?q HTTP/1.0\r\nContent-TYPE:  text/plain \r\n"
      "Content-Length: 3\r\n\r\nabcNEXT");
  EXPECT_EQ(post.request.Header("content-type"), "text/plain");
  EXPECT_EQ(post.request.body, "abc");
  EXPECT_EQ(post.request.version, "HTTP/1.0");
}

TEST(HttpRequest, ParametersAreTheDecodedPiecesOfQueryAndFormBody) {
  // The lambda always appends Content-Length (0 when there is no body) and the blank line, so each
  // head needs only the request line and any extra headers.
  auto pieces = [](const std::string& head, const std::string& body = "") {
    std::string raw = head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return http::RequestPieces(http::ParseRequest(raw).request);
  };
  using P = std::vector<std::string>;
  EXPECT_EQ(pieces("GET /any/path?set&a&hello%20world HTTP/1.1\r\n"), (P{"set", "a", "hello world"}));
  EXPECT_EQ(pieces("GET /?set&a&x+y HTTP/1.1\r\n"), (P{"set", "a", "x y"}));
  // A decoded %00 is dropped, and a malformed escape loses only its percent sign: x%00y%zz%4 gives
  // x, y, zz, 4, that is xyzz4.
  EXPECT_EQ(pieces("GET /?set&a&x%00y%zz%4 HTTP/1.1\r\n"), (P{"set", "a", "xyzz4"}));
  // Empty pieces are kept, even at the ends: get&&b& splits into four pieces.
  EXPECT_EQ(pieces("GET /?get&&b& HTTP/1.1\r\n"), (P{"get", "", "b", ""}));
  // No query at all still yields one empty piece, not an empty list.
  EXPECT_EQ(pieces("GET / HTTP/1.1\r\n"), (P{""}));
  // Decoding comes after splitting, so %26 stays inside its piece as a literal &.
  EXPECT_EQ(pieces("GET /?set&a%26b&1 HTTP/1.1\r\n"), (P{"set", "a&b", "1"}));
  // A form-encoded body is used whatever follows the semicolon in Content-Type; its pieces come
  // first, then the query's.
  EXPECT_EQ(
      pieces("POST /?q HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded; charset=UTF-8\r\n", "set&v&1"),
      (P{"set", "v", "1", "q"}));
  // With any other Content-Type the body is ignored and only the query counts.
  EXPECT_EQ(pieces("POST /?get&v HTTP/1.1\r\nContent-Type: text/plain\r\n", "set&v&1"), (P{"get", "v"}));
  // A raw NUL in the body is dropped as in the query, and the empty query still adds its one empty
  // piece at the end.
  EXPECT_EQ(
      pieces("POST / HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n", std::string("set&a\0b&1", 9)),
      (P{"set", "ab", "1", ""}));
}

// Host may be absent, a loopback name, or any IP literal; any other name is refused. Origin must
// name the server's own or a loopback host, and the opaque null is refused. Only cross-site is
// refused among the Sec-Fetch-Site values.
TEST(HttpRequest, RequestsFromOtherSitesOrRenamedHostsAreRefused) {
  struct Case {
    std::string headers;
    bool refused;
  };
  const Case cases[] = {
      {"", false},
      {"Host: 127.0.0.1:8080\r\n", false},
      {"Host: localhost:8080\r\n", false},
      {"Host: [::1]:8080\r\n", false},
      {"Host: 192.168.1.20:8080\r\n", false},  // an address cannot be rebound
      {"Host: evil.example:8080\r\n", true},   // a name can
      {"Host: 127.0.0.1.nip.io\r\n", true},
      {"Origin: http://127.0.0.1:5000\r\n", false},
      {"Origin: http://localhost\r\n", false},
      {"Origin: https://evil.example\r\n", true},
      {"Origin: null\r\n", true},
      {"Sec-Fetch-Site: cross-site\r\n", true},
      {"Sec-Fetch-Site: same-origin\r\n", false},
      {"Sec-Fetch-Site: none\r\n", false},
  };
  for (const Case& c : cases) {
    auto request = http::ParseRequest("GET /?set&a&1 HTTP/1.1\r\n" + c.headers + "\r\n").request;
    // The second argument is the address the server is listening on, which an Origin may name as
    // well as loopback.
    EXPECT_EQ(http::RefusalReason(request, "127.0.0.1").has_value(), c.refused) << c.headers;
  }
  // A LAN address is accepted as Origin when it is that listening address.
  auto lan = http::ParseRequest("GET / HTTP/1.1\r\nOrigin: http://10.0.0.5:8000\r\n\r\n").request;
  EXPECT_FALSE(http::RefusalReason(lan, "10.0.0.5"));
}

TEST(HttpRequest, AnswersHaveAStatusLineUnlessTheRequestHadNoVersion) {
  auto answer = [](const std::string& raw, int status) {
    return http::FormatResponse(http::ParseRequest(raw).request, status, "OK\r\n");
  };
  // The status line copies the request's version; Content-Length 4 is the size of the OK line with
  // its CRLF.
  EXPECT_EQ(answer("GET /?x HTTP/1.1\r\n\r\n", 200),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 4\r\n"
            "Connection: close\r\n\r\nOK\r\n");
  // For HEAD the body is left out, yet Content-Length still gives its size, and 500 gets its full
  // reason phrase.
  EXPECT_EQ(answer("HEAD /?x HTTP/1.0\r\n\r\n", 500),
            "HTTP/1.0 500 Internal Server Error\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 4\r\n"
            "Connection: close\r\n\r\n");
  // A request without a version, as in HTTP/0.9, gets the body alone with no status line or
  // headers.
  EXPECT_EQ(answer("GET /?x\r\n", 200), "OK\r\n");
}

// A movie that records what requests did to it.
class FakeMovie : public http::Movie {
 public:
  std::optional<std::string> Get(const std::string& name) override {
    auto it = vars.find(name);
    // A name with no entry gives nullopt, which the get case turns into an empty body.
    return it == vars.end() ? std::nullopt : std::optional(it->second);
  }
  void Set(const std::string& name, const std::string& value) override {
    vars[name] = value;
    // Every Set both stores the value and appends to the log, so the cases can check the value and
    // the order of actions.
    log += "set " + name + "=" + value + ";";
  }
  void GotoFrame(const std::string& frame) override { log += "frame " + frame + ";"; }
  void GotoLabel(const std::string& label) override { log += "label " + label + ";"; }
  void Play() override { log += "play;"; }
  // Starts with title=Hi so the first case has a value to read.
  std::map<std::string, std::string> vars{{"title", "Hi"}};
  std::string log;
};

// Keywords are case-sensitive: SET, unknown words and an empty list do nothing and do not fail.
// Too few arguments fail with a message naming the needed count; for set it follows OK, and for
// gotolabel_ret it follows the current response text. A full gotolabel_ret sets httpparams, jumps,
// plays and waits with an empty body.
TEST(HttpOperations, EachKeywordAnswersAndActs) {
  struct Case {
    std::vector<std::string> pieces;
    std::string body;
    bool failed, waits;
    std::string log;
  };
  const Case cases[] = {
      {{"get", "title"}, "Hi\r\n", false, false, ""},
      {{"get", "missing"}, "", false, false, ""},
      {{"get"}, "get needs 1 parameter(s)\r\n", true, false, ""},
      {{"set", "a", "x y"}, "OK\r\n", false, false, "set a=x y;"},
      {{"set", "a"}, "OK\r\nset needs 2 parameter(s)\r\n", true, false, ""},
      {{"SET", "a", "1"}, "", false, false, ""},
      {{"gotoframe", "12abc"}, "Gone!\r\n", false, false, "frame 12abc;"},
      {{"gotolabel", "intro"}, "Gone!\r\n", false, false, "label intro;"},
      {{"gotolabel_ret", "ask", "42"}, "", false, true, "set httpparams=42;label ask;play;"},
      {{"gotolabel_ret", "ask"}, "last\r\ngotolabel_ret needs 2 parameter(s)\r\n", true, false, ""},
      {{"unknown", "x"}, "", false, false, ""},
      {{}, "", false, false, ""},
  };
  for (const Case& c : cases) {
    FakeMovie movie;
    // The third argument is the response text, which appears in the body only when a gotolabel_ret
    // call fails.
    const http::Answer a = http::RunOperation(c.pieces, movie, "last");
    // An empty piece list has no keyword, so it is labelled by hand instead of indexing [0].
    const std::string what = c.pieces.empty() ? "(none)" : c.pieces[0];
    EXPECT_EQ(a.body, c.body) << what;
    EXPECT_EQ(a.failed, c.failed) << what;
    EXPECT_EQ(a.waits, c.waits) << what;
    EXPECT_EQ(movie.log, c.log) << what;
  }
}

}  // namespace
