/*
 * Tests the host page and helper movie builders. They escape movie text into JavaScript string
 * literals, rewrite _root paths to the main timeline, and build the load script from config and
 * predefined variables. They also fill the runtime path into the page and inject a helper into SWF
 * bytes. The SWF header reader and serializer from the swf library are used to build movies and
 * check their bytes.
 */
#include <gtest/gtest.h>

#include "player/helper_movie.h"
#include "player/host_page.h"
#include "swf/header_reader.h"
#include "swf/tags.h"

#include <algorithm>

using namespace lf::player;

TEST(JsString, MovieTextCannotLeaveTheLiteral) {
  struct Case {
    std::string text;
    std::string literal;
  };
  for (const Case& c : {
           Case{"plain", R"("plain")"},
           Case{R"(a"b\c)", R"("a\"b\\c")"},
           Case{"line\nbreak\r\t", R"("line\nbreak\r\t")"},
           Case{std::string("nul\0x", 5), R"("nul\u0000x")"},
           Case{"</script><b>", R"("\u003c/script>\u003cb>")"},
           Case{"sep\xE2\x80\xA8par\xE2\x80\xA9", R"("sep\u2028par\u2029")"},
           Case{"caf\xC3\xA9", "\"caf\xC3\xA9\""},
       }) {
    EXPECT_EQ(JsString(c.text), c.literal);
  }
}

TEST(RewriteRootPath, RootMeansTheMainTimeline) {
  struct Case {
    std::string path;
    std::string rewritten;
  };
  // Only _root as the whole first segment (followed by '.', ':' or nothing) or a lone "/" is
  // rewritten. "_rooted", "/:score" and "mc._root" stay as written.
  for (const Case& c : {Case{"_root.score", "_level0.score"}, Case{"_root", "_level0"}, Case{"/", "_level0"},
                        Case{"_root:x", "_level0:x"}, Case{"_rooted", "_rooted"}, Case{"score", "score"},
                        Case{"/:score", "/:score"}, Case{"mc._root", "mc._root"}}) {
    EXPECT_EQ(RewriteRootPath(c.path), c.rewritten) << c.path;
  }
}

TEST(HostPage, LoadScriptCarriesSettingsAndEscapedVariables) {
  RuffleConfig config;
  config.scale = "exactFit";
  config.backgroundColor = "#FF8000";
  config.loop = false;
  // The variable value's quote comes out escaped inside the parameters object. Without a base in
  // the config, no "base:" key is written at all.
  const std::string script = BuildLoadScript(config, "http://127.0.0.1:1/t/movie/rf.swf", {{"lux_temp", "/tmp\"x"}});
  EXPECT_NE(script.find(R"(parameters:{"lux_temp":"/tmp\"x"})"), std::string::npos) << script;
  EXPECT_NE(script.find(R"(scale:"exactFit")"), std::string::npos);
  EXPECT_NE(script.find(R"(backgroundColor:"#FF8000")"), std::string::npos);
  EXPECT_NE(script.find("loop:false"), std::string::npos);
  EXPECT_EQ(script.find("base:"), std::string::npos) << "no base unless one is set";
}

TEST(HostPage, RuntimePathIsUsedForScriptAndFiles) {
  const std::string page = BuildHostPage("ruffle/");
  EXPECT_NE(page.find(R"(<script src="ruffle/ruffle.js">)"), std::string::npos);
  EXPECT_NE(page.find(R"(publicPath: "ruffle/")"), std::string::npos);
  // The @RUNTIME@ placeholder must be fully replaced, with none left in the page.
  EXPECT_EQ(page.find("@RUNTIME@"), std::string::npos);
}

TEST(HelperMovie, IsAVersion8MovieAndInjectsIntoMovies) {
  const std::vector<uint8_t> helper = BuildHelperMovie();
  lf::swf::SwfHeader header;
  std::string error;
  ASSERT_TRUE(lf::swf::ReadSwfHeader(helper, &header, &error)) << error;
  EXPECT_EQ(header.version, 8);
  // fileLength in the header must equal the real byte count, so the helper's header agrees with
  // its size.
  EXPECT_EQ(header.fileLength, helper.size());

  // Three signature bytes with no header fields are rejected, and the call sets an error message.
  EXPECT_FALSE(InjectHelper({'F', 'W', 'S'}, "x", &error));
  EXPECT_FALSE(error.empty());
}

TEST(HelperMovie, Version8MoviesGetTheCallbacksOlderOnesLoadTheHelper) {
  auto contains = [](const std::vector<uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
  };
  for (uint8_t version : {6, 8, 10}) {
    lf::swf::MovieHeader header;
    header.version = version;
    header.frame = {0, 2000, 0, 2000};
    const std::vector<uint8_t> movie = lf::swf::SerializeMovie(header, {{lf::swf::kTagShowFrame, {}, false}});
    std::string error;
    auto injected = InjectHelper(movie, "http://127.0.0.1:1/t/helper.swf", &error);
    ASSERT_TRUE(injected) << error;
    // Version 8 and later movies get the lf_get callbacks put in directly. Older ones instead get
    // a reference to _level31999.
    EXPECT_EQ(contains(*injected, "lf_get"), version >= 8) << int(version);
    EXPECT_EQ(contains(*injected, "_level31999"), version < 8) << int(version);
    // The injected bytes show in the movie's getBytesTotal(): keep them few.
    EXPECT_LE(injected->size() - movie.size(), version >= 8 ? 650u : 90u) << int(version);
  }
}

TEST(HostPage, PredefinedVariablesKeepTheOrderTheyWereSetIn) {
  const std::string script =
      BuildLoadScript(RuffleConfig{}, "u", {{"lux_appdir", "1"}, {"lux_programfiles", "2"}, {"lux_windows", "3"}});
  // The positions must rise in the order given, so the variables are written in insertion order
  // and not sorted.
  const size_t a = script.find("lux_appdir"), b = script.find("lux_programfiles"), c = script.find("lux_windows");
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}
