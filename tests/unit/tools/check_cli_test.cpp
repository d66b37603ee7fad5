// Runs the built `lumenforge check` on movies made by `mkmovie`, a projector packed from one, and
// files that are not movies or are damaged.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "files.h"
#include "lzma_movie.h"
#include "swf/avm1.h"
#include "swf/tags.h"
#include "tool.h"

namespace {

namespace fs = std::filesystem;
using lf::testing::ReadFile;
using lf::testing::TempDir;
using lf::testing::WriteFile;

using Result = lf::testing::ToolRun;

// Frame 1 has literal commands, frame 2 a computed argument string, a misspelt word, a name
// built at run time and a command outside lumenforge.
constexpr const char* kDescription = R"(frame
  fscommand "lumenforge.savetofile" "\"c:\\data\\scores.txt\",ok"
  fscommand "lumenforge.loadfromreg" "\"HKEY_CURRENT_USER\\Software\\Game\",v"
frame
  set who = "x"
  fscommand "lumenforge.savetofile" "\"" & who & "\",ok"
  fscommand "lumenforge.setwindowtitel" "\"Game\""
  fscommand "lumenforge." & who ""
  fscommand "quit" ""
  stop
)";

// Both commands are known; "LumenForge.Exit" differs only in case and is still reported as the
// word "exit", so the summary counts two built commands and check exits 0.
constexpr const char* kAllBuilt = R"(frame
  fscommand "lumenforge.savetofile" "\"a.txt\",ok"
  fscommand "LumenForge.Exit" ""
)";

class CheckCli : public ::testing::Test {
 protected:
  Result Run(const std::vector<std::string>& args) const { return lf::testing::RunTool(args); }

  // Writes the description to NAME.movie, builds NAME.swf with mkmovie, adding --compress when
  // asked, and returns that path; a failed build is recorded as a test failure but the path is
  // returned all the same.
  std::string MakeMovie(const std::string& name, const char* description, bool compress = false) const {
    WriteFile(tmp_ / (name + ".movie"), description);
    std::vector<std::string> args = {"mkmovie", tmp_ / (name + ".movie"), "-o", tmp_ / (name + ".swf")};
    if (compress) args.push_back("--compress");
    Result r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return tmp_ / (name + ".swf");
  }

  // Runs check with --json, records a failure if the exit code differs or stdout is not JSON, and
  // returns the top object, which Qt leaves empty when parsing fails.
  QJsonObject Json(const std::string& file, int expectedCode) const {
    Result r = Run({"check", file, "--json"});
    EXPECT_EQ(r.exitCode, expectedCode) << r.err;
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out;
    return doc.object();
  }

  // Looks a word up in the report's commands array; when it is absent a failure is recorded and an
  // empty object returned, so later field reads give empty or zero values instead of crashing.
  static QJsonObject Word(const QJsonObject& report, const char* word) {
    for (const auto& v : report["commands"].toArray()) {
      if (v.toObject()["word"].toString() == word) return v.toObject();
    }
    ADD_FAILURE() << "no word " << word;
    return {};
  }

  TempDir tmp_;
};

// The description leaves a command unknown, so check exits 1. savetofile is used once per frame,
// but only the frame-1 call has literal arguments; the frame-2 call, joined from a variable,
// counts as one computed use. The name built at run time is listed by its literal prefix, quit
// goes under other commands with its count, and the drive path and the registry key give one
// Windows assumption each, in that order.
TEST_F(CheckCli, ReportsEveryWordWithItsStatusAndArguments) {
  QJsonObject report = Json(MakeMovie("game", kDescription), 1);
  QJsonObject save = Word(report, "savetofile");
  EXPECT_EQ(save["status"].toString(), "built");
  EXPECT_EQ(save["family"].toString(), "Files and folders");
  EXPECT_EQ(save["uses"].toInt(), 2);
  EXPECT_EQ(save["places"].toArray(), (QJsonArray{"frame 1", "frame 2"}));
  EXPECT_EQ(save["arguments"].toArray(), QJsonArray{"\"c:\\data\\scores.txt\",ok"});
  EXPECT_EQ(save["computedArguments"].toInt(), 1);
  EXPECT_FALSE(save["needsDisplay"].toBool());

  QJsonObject typo = Word(report, "setwindowtitel");
  EXPECT_EQ(typo["status"].toString(), "unknown");
  EXPECT_EQ(typo["nearest"].toString(), "setwindowtitle");
  EXPECT_TRUE(typo["family"].isNull());

  EXPECT_EQ(report["computedNames"].toArray(), QJsonArray{"lumenforge."});
  EXPECT_EQ(report["otherCommands"].toArray(), QJsonArray{"quit (1)"});
  std::vector<QString> kinds;
  for (const auto& f : report["windowsAssumptions"].toArray()) kinds.push_back(f.toObject()["kind"].toString());
  EXPECT_EQ(kinds, (std::vector<QString>{"drive path", "registry key"}));
  EXPECT_FALSE(report["summary"].toObject()["allBuilt"].toBool());
}

// Stdout is a pipe here, not a terminal, so no escape byte may appear: neither colour codes nor
// the ESC in the extra command's argument, which must be printed as the text \x1B.
TEST_F(CheckCli, PlainTableWhenNotATerminal) {
  const std::string description = std::string(kDescription) + "  fscommand \"lumenforge.other\" \"\x1b[2J\\t\"\n";
  Result r = Run({"check", MakeMovie("game", description.c_str())});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out.find('\033'), std::string::npos) << "no colour into a file, and no control character of the movie";
  for (const char* line :
       {"Files and folders\n", "error: unknown command; nearest: setwindowtitle", "arguments computed in 1 use(s)",
        "drive path", "-> through the drive table: drive C:", "arguments: \\x1B[2J\\t\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
}

// A plain movie, the same movie compressed and a projector must all exit 0 with both commands
// built; the projector's report marks it as from a projector and not standalone, while a plain
// movie's report has no standalone key at all.
TEST_F(CheckCli, EveryCommandBuiltExitsZeroForMovieCompressedMovieAndProjector) {
  const std::string movie = MakeMovie("fine", kAllBuilt);
  EXPECT_EQ(Json(movie, 0)["summary"].toObject()["built"].toInt(), 2);
  QJsonObject compressed = Json(MakeMovie("packed", kAllBuilt, true), 0);
  EXPECT_TRUE(compressed["movie"].toObject()["compressed"].toBool());

  // /bin/true serves as the stub executable the movie is packed onto.
  fs::copy_file("/bin/true", tmp_ / "stub");
  Result packed = Run({"pack", movie, "-o", tmp_ / "game", "--stub", tmp_ / "stub", "-q"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  QJsonObject projector = Json(tmp_ / "game", 0);
  EXPECT_TRUE(projector["movie"].toObject()["fromProjector"].toBool());
  EXPECT_EQ(Word(projector, "exit")["family"].toString(), "Window lifecycle");
  EXPECT_EQ(projector["movie"].toObject()["standalone"], QJsonValue(false));
  Result text = Run({"check", tmp_ / "game"});
  EXPECT_NE(text.out.find("\nnot standalone: plays where Qt 6 with WebEngine is installed"), std::string::npos)
      << text.out;
  EXPECT_FALSE(Json(movie, 0)["movie"].toObject().contains("standalone")) << "a movie is neither";
}

// Each bad file must exit 2 with its message on stderr and nothing on stdout. Raising the byte
// before the FSCommand string makes the GetURL record claim more bytes than its block holds; for
// the truncated half only the file-name prefix of the message is fixed, and /bin/true stands for
// an executable that carries no movie.
TEST_F(CheckCli, BadFilesAreClearErrors) {
  const std::string movie = ReadFile(MakeMovie("game", kDescription));
  WriteFile(tmp_ / "truncated.swf", movie.substr(0, movie.size() / 2));
  std::string damaged = movie;
  damaged[movie.find("FSCommand:lumenforge.savetofile") - 1] = '\x7F';  // high byte of the GetURL record's length
  WriteFile(tmp_ / "damaged.swf", damaged);
  WriteFile(tmp_ / "text.txt", "hello, world\n");
  fs::copy_file("/bin/true", tmp_ / "bare");
  struct Case {
    std::string file;
    const char* error;
  };
  const Case cases[] = {
      {tmp_ / "missing.swf", "missing.swf: No such file or directory"},
      {tmp_ / "text.txt", "not a movie, and not a projector"},
      {tmp_ / "bare", "not a movie, and not a projector"},
      {tmp_ / "truncated.swf", "truncated.swf: "},
      {tmp_ / "damaged.swf", "runs past the end of its block, in the actions of frame 1"},
  };
  for (const Case& c : cases) {
    Result r = Run({"check", c.file});
    EXPECT_EQ(r.exitCode, 2) << c.file << ": " << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << c.file;
  }
}

// LzmaMovie repacks the same plain movie with and without an end marker; both forms must be read
// and give the same two built commands. The text run after the loop reads the last file written,
// the one without the marker.
TEST_F(CheckCli, LzmaCompressedMoviesAreRead) {
  const std::string plain = ReadFile(MakeMovie("fine", kAllBuilt));
  for (bool endMarker : {true, false}) {
    WriteFile(tmp_ / "lzma.swf", lf::testing::LzmaMovie(plain, endMarker));
    QJsonObject report = Json(tmp_ / "lzma.swf", 0);
    EXPECT_EQ(report["movie"].toObject()["compression"].toString(), "lzma");
    EXPECT_EQ(report["summary"].toObject()["built"].toInt(), 2);
  }
  Result text = Run({"check", tmp_ / "lzma.swf"});
  EXPECT_NE(text.out.find("compressed (LZMA)"), std::string::npos) << text.out;
}

// Files and folders together: a report each, one summary line, the worst exit code.
TEST_F(CheckCli, SeveralFilesAndFoldersEndInOneSummary) {
  // The search goes into subfolders and finds the upper-case GAME.SWF, while notes.txt is not
  // counted at all, so the folder gives 2 files.
  fs::create_directories(tmp_.path() / "games/sub");
  fs::create_directories(tmp_.path() / "empty");
  fs::rename(MakeMovie("fine", kAllBuilt), tmp_ / "games/fine.swf");
  fs::rename(MakeMovie("game", kDescription), tmp_ / "games/sub/GAME.SWF");
  WriteFile(tmp_ / "games/notes.txt", "not a movie, not looked at");
  WriteFile(tmp_ / "text.txt", "hello");

  Result folder = Run({"check", tmp_ / "games"});
  EXPECT_EQ(folder.exitCode, 1) << folder.err;
  EXPECT_NE(folder.out.find("games/fine.swf: SWF"), std::string::npos) << folder.out;
  EXPECT_NE(folder.out.find("games/sub/GAME.SWF: SWF"), std::string::npos) << folder.out;
  EXPECT_NE(folder.out.find("\n2 files: 1 with every command built, 1 with commands not built or unknown, 0 not "
                            "checked\n"),
            std::string::npos)
      << folder.out;

  // Worked count: games gives 2, text.txt 1, empty 1, and fine.swf 1 more though already inside
  // games, so 5 files: fine twice built, GAME.SWF not built, text.txt and the empty folder not
  // checked; the exit code is the worst, 2.
  Result mixed = Run({"check", tmp_ / "games", tmp_ / "text.txt", tmp_ / "empty", tmp_ / "games/fine.swf"});
  EXPECT_EQ(mixed.exitCode, 2);
  EXPECT_NE(mixed.err.find("text.txt"), std::string::npos) << mixed.err;
  EXPECT_NE(mixed.err.find("empty is a folder without movies"), std::string::npos) << mixed.err;
  EXPECT_NE(mixed.out.find("5 files: 2 with every command built, 1 with commands not built or unknown, 2 not checked"),
            std::string::npos)
      << mixed.out;

  // With --json everything goes into one document: a report per movie, an error per file not
  // checked, and a summary counting all 3 files.
  Result json = Run({"check", "--json", tmp_ / "games", tmp_ / "text.txt"});
  EXPECT_EQ(json.exitCode, 2);
  const QJsonObject all = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  EXPECT_EQ(all["reports"].toArray().size(), 2);
  EXPECT_EQ(all["errors"].toArray().size(), 1);
  EXPECT_EQ(all["summary"].toObject()["files"].toInt(), 3);
  EXPECT_EQ(all["summary"].toObject()["notChecked"].toInt(), 1);
}

// Literal calls held against the command reference: an error (exit 1) for arguments that do not
// fit, a warning for arguments given to a command that takes none.
TEST_F(CheckCli, LiteralCallsWhoseArgumentsDoNotFitAreErrors) {
  // activexinsert gets a quoted class name as its first argument where the reference wants a whole
  // number x, an error; maximize takes no arguments, so "now" only warns. Only errors count as
  // wrong arguments, so allBuilt stays true while argumentsFit is false and the exit is 1.
  constexpr const char* kWrong = R"(frame
  fscommand "lumenforge.activexinsert" "\"Shell.Explorer.2\",0,0,400,300"
  fscommand "lumenforge.maximize" "\"now\""
)";
  const std::string movie = MakeMovie("wrong", kWrong);
  const QJsonObject report = Json(movie, 1);
  const QJsonArray insert = Word(report, "activexinsert")["argumentProblems"].toArray();
  ASSERT_EQ(insert.size(), 1);
  EXPECT_TRUE(insert[0].toObject()["error"].toBool());
  EXPECT_EQ(insert[0].toObject()["arguments"].toString(), "\"Shell.Explorer.2\",0,0,400,300");
  const QJsonArray maximize = Word(report, "maximize")["argumentProblems"].toArray();
  ASSERT_EQ(maximize.size(), 1);
  EXPECT_FALSE(maximize[0].toObject()["error"].toBool());
  EXPECT_EQ(report["summary"].toObject()["wrongArguments"].toInt(), 1);
  EXPECT_TRUE(report["summary"].toObject()["allBuilt"].toBool());
  EXPECT_FALSE(report["summary"].toObject()["argumentsFit"].toBool());

  const Result text = Run({"check", movie});
  EXPECT_EQ(text.exitCode, 1);
  for (const char* line : {"error: \"Shell.Explorer.2\",0,0,400,300: argument 1 (x) must be a whole number",
                           "warning: \"now\": takes no arguments", ", 1 called with wrong arguments\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
  }
  // With a second, clean movie the summary gains the count of files whose calls do not fit; the
  // exit code is still 1.
  const Result two = Run({"check", movie, MakeMovie("fine", kAllBuilt)});
  EXPECT_EQ(two.exitCode, 1);
  EXPECT_NE(two.out.find("\n2 files: 1 with every command built, 0 with commands not built or unknown, 1 with "
                         "calls whose arguments do not fit, 0 not checked\n"),
            std::string::npos)
      << two.out;
}

// A stage no authoring tool makes is a warning (exit 1); the largest they make is not.
TEST_F(CheckCli, StagesLargerThanAnyAuthoredAreWarnings) {
  // Each movie is serialized straight from a header and one DoAction tag, sides in pixels times
  // kTwipsPerPixel; 8191 on both sides passes, while any side over 8191, even 300 by 8192, warns
  // and exits 1 in both JSON and text.
  struct Case {
    int width, height;
    bool warned;
  };
  const Case cases[] = {{8191, 8191, false}, {50000, 50000, true}, {300, 8192, true}};
  const auto exit = lf::swf::avm1::Assembler().FsCommand("lumenforge.exit", "").Finish();
  for (const Case& c : cases) {
    lf::swf::MovieHeader header;
    header.frame = {0, c.width * lf::swf::kTwipsPerPixel, 0, c.height * lf::swf::kTwipsPerPixel};
    const auto bytes =
        lf::swf::SerializeMovie(header, {{lf::swf::kTagDoAction, exit.bytes}, {lf::swf::kTagShowFrame, {}}});
    const fs::path movie = tmp_ / "stage.swf";
    WriteFile(movie, std::string(bytes.begin(), bytes.end()));
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(Json(movie, c.warned ? 1 : 0)["movie"].toObject()["stageTooLarge"].toBool(), c.warned) << size;
    const Result text = Run({"check", movie});
    EXPECT_EQ(text.exitCode, c.warned ? 1 : 0) << size;
    EXPECT_EQ(text.out.find("warning: the stage is larger than 8191 pixels a side") != std::string::npos, c.warned)
        << size << "\n"
        << text.out;
  }
}

// --help exits 0; no file, or an unknown option such as --colour, is a usage error with exit 2.
TEST_F(CheckCli, HelpAndUsage) {
  Result help = Run({"check", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: lumenforge check"), std::string::npos);
  EXPECT_EQ(Run({"check"}).exitCode, 2);
  EXPECT_EQ(Run({"check", "a.swf", "--colour"}).exitCode, 2);
}

}  // namespace
