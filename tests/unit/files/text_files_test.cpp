// Whole-file text through the console: ANSI and UTF-8 reads and writes, their errors, and a
// write that fails half-way keeping the old file.
#include <gtest/gtest.h>

#include "sandbox.h"

namespace {

using namespace lf::testing;
namespace fs = std::filesystem;

// The sandbox gets a file under Data with CRLF line ends, a file whose bytes are not valid UTF-8,
// and a read-only file. RunCases sends each case's calls to the console and compares the events it
// emits, in order, with the expected Set, Error and Done lines.
TEST(WholeFileText, ReadsWritesAndErrors) {
  Sandbox box;
  WriteFile(box.Work() / "Data/Level1.txt", "line one\r\nline two");
  WriteFile(box.Work() / "latin.txt", "caf\xE9 \x80 \x81");
  WriteFile(box.Work() / "locked.txt", "keep");
  // Owner and group may only read. So savetofile and appendtofile on this file must both fail with
  // "Cannot create", and its "keep" contents must survive every case.
  fs::permissions(box.Work() / "locked.txt", fs::perms::owner_read | fs::perms::group_read);
  box.RunCases({
      {"a wrong-case path finds the file; bytes and line ends as they are",
       {Call("loadfromfile", R"("data\LEVEL1.TXT",r)")},
       {Set("r", "line one\r\nline two"), Done("loadfromfile")}},
      {"a file that is not UTF-8 is read as Windows-1252",
       {Call("loadfromfile", R"("latin.txt",r)")},
       {Set("r", "caf\xC3\xA9 \xE2\x82\xAC \xC2\x81"), Done("loadfromfile")}},
      {"a missing file: the toolkit's message with the movie's path, no result",
       {Call("loadfromfile", R"("data\nope.txt",r)")},
       {Error("loadfromfile", R"("data\nope.txt",r)", Lux(R"(Cannot open file data\nope.txt)")), Done("loadfromfile")}},
      {"a folder cannot be opened as a file",
       {Call("loadfromfile", R"("data",r)")},
       {Error("loadfromfile", R"("data",r)", Lux("Cannot open file data")), Done("loadfromfile")}},
      {"savetofile creates, appendtofile appends",
       {Call("savetofile", R"("c:\Scores.txt","10")"), Call("appendtofile", R"("C:\SCORES.TXT"," 20")"),
        Call("loadfromfile", R"("c:\scores.txt",r)")},
       {Done("savetofile"), Done("appendtofile"), Set("r", "10 20"), Done("loadfromfile")}},
      {"appendtofile never creates a file",
       {Call("appendtofile", R"("new.txt","x")"), Call("fileexists", R"("new.txt",r)")},
       {Error("appendtofile", R"("new.txt","x")", Lux("Cannot open file new.txt")), Done("appendtofile"),
        Set("r", "false"), Done("fileexists")}},
      {"a read-only file is refused, by savetofile and appendtofile alike",
       {Call("savetofile", R"("locked.txt","new")"), Call("appendtofile", R"("locked.txt","new")")},
       {Error("savetofile", R"("locked.txt","new")", Lux("Cannot create file locked.txt")), Done("savetofile"),
        Error("appendtofile", R"("locked.txt","new")", Lux("Cannot create file locked.txt")), Done("appendtofile")}},
      {"a file in a missing folder cannot be created",
       {Call("savetofile", R"("nofolder\x.txt","x")")},
       {Error("savetofile", R"("nofolder\x.txt","x")", Lux(R"(Cannot create file nofolder\x.txt)")),
        Done("savetofile")}},
  });
  // These checks run after all cases. The locked file is unchanged, the three differently cased c:
  // paths all landed in one file under DriveC holding both writes, and the refused append created
  // nothing.
  EXPECT_EQ(ReadFile(box.Work() / "locked.txt"), "keep");
  EXPECT_EQ(ReadFile(box.DriveC() / "Scores.txt"), "10 20");
  EXPECT_FALSE(fs::exists(box.Work() / "new.txt"));
}

// The first case runs before any saveutf8_filename, so its error names the unset setting and
// nothing is written. Each later saveutf8 replaces the whole file with its argument text,
// unparsed.
TEST(WholeFileText, Utf8Commands) {
  Sandbox box;
  WriteFile(box.Work() / "bom.txt", "\xEF\xBB\xBFhi");
  // A lone continuation byte, an overlong form, a surrogate, and a sequence cut by the end.
  WriteFile(box.Work() / "bad.txt",
            "a\x80"
            "b\xC0\xAF"
            "c\xED\xA0\x80"
            "d\xF0\x9F\x98");
  // This is passed inside quotes, and the check after the cases expects the file to keep those
  // quotes, because saveutf8 writes its raw argument string.
  const std::string astral = "\xF0\x9F\x98\x80";  // U+1F600
  box.RunCases({
      {"saveutf8 without a file name fails and writes nothing",
       {Call("saveutf8", "a,b")},
       {Error("saveutf8", "a,b",
              "Cannot create file (no name set by lumenforge.saveutf8_filename) (No arguments given.)"),
        Done("saveutf8")}},
      {"the raw argument string: no comma split, no variables; a later call replaces the content",
       {Call("saveutf8_filename", R"("out.txt")"), Call("saveutf8", "x,y"), Call("saveutf8", "a,b"),
        Call("loadutf8", R"("out.txt",r)")},
       {Done("saveutf8_filename"), Done("saveutf8"), Done("saveutf8"), Set("r", "a,b"), Done("loadutf8")}},
      {"a character outside the BMP in its 4-byte form",
       {Call("saveutf8_filename", R"("astral.txt")"), Call("saveutf8", "\"" + astral + "\"")},
       {Done("saveutf8_filename"), Done("saveutf8")}},
      {"the byte-order mark stays",
       {Call("loadutf8", R"("bom.txt",r)")},
       {Set("r", "\xEF\xBB\xBFhi"), Done("loadutf8")}},
      {"bad bytes become U+FFFD, one for each maximal bad part, never reading past the end",
       {Call("loadutf8", R"("bad.txt",r)")},
       {Set("r",
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xEF\xBF\xBD"
            "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
            "d\xEF\xBF\xBD"),
        Done("loadutf8")}},
  });
  // Only the second write to out.txt remains; each saveutf8 rewrites the file, so "x,y" is gone.
  EXPECT_EQ(ReadFile(box.Work() / "out.txt"), "a,b");
  EXPECT_EQ(ReadFile(box.Work() / "astral.txt"), "\"" + astral + "\"");
}

// Both files start at 1000 bytes. RunCases receives the fullDisk shell prefix, so the console runs
// under a file-size limit and writing the 8000-byte variable fails part-way. Afterwards the old
// contents and the folder listing must be unchanged.
TEST(WholeFileText, FailedWriteKeepsTheOldFile) {
  Sandbox box;
  const std::string old(1000, 'o');
  WriteFile(box.Work() / "save.txt", old);
  WriteFile(box.Work() / "append.txt", old);
  const std::string big(8000, 'n');
  // Files may grow to 2 KiB: a disk that fills up during the write.
  const std::string fullDisk = "trap '' XFSZ; ulimit -f 4;";
  // A raw JSON input line that sets variable big directly, so its 8000 bytes need no call to build
  // them.
  const std::string setBig = R"({"set":{"big":")" + big + R"("}})";
  box.RunCases(
      {{"savetofile and appendtofile report the failure",
        {setBig, Call("savetofile", R"("save.txt",big)"), Call("appendtofile", R"("append.txt",big)")},
        {Error("savetofile", R"("save.txt",big)", Lux("Cannot write file save.txt")), Done("savetofile"),
         Error("appendtofile", R"("append.txt",big)", Lux("Cannot write file append.txt")), Done("appendtofile")},
        HeadlessOnly("the file-size limit is set on the console's own process, which the projector is not")}},
      fullDisk);
  // In player mode HeadlessOnly skips the case, so there is nothing on disk to check.
  if (PlayerMode()) return;
  EXPECT_EQ(ReadFile(box.Work() / "save.txt"), old);
  EXPECT_EQ(ReadFile(box.Work() / "append.txt"), old);
  std::vector<std::string> leftovers;
  // Only save.txt and append.txt should be in the folder; a count above two means the failed
  // writes left an extra file behind.
  for (const auto& e : fs::directory_iterator(box.Work())) leftovers.push_back(e.path().filename());
  EXPECT_EQ(leftovers.size(), 2u) << "temporary files left behind";
}

}  // namespace
