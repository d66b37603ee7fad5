// Folders, copies, attributes and the current folder through the console.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDate>
#include <QLocale>

#include "sandbox.h"
#include "tool.h"

namespace {

using namespace lf::testing;
namespace fs = std::filesystem;

// The permission bits of a file.
mode_t Mode(const fs::path& path) {
  // Zero-initialised, so if stat fails and leaves it untouched the mode comes out as 0.
  struct stat info {};
  stat(path.c_str(), &info);
  // The mask keeps the permission bits together with setuid, setgid and sticky, and drops the
  // file-type bits.
  return info.st_mode & 07777;
}

// The confirmation text is this prefix, then the folder name exactly as the call gave it, then "
// Are you sure?".
constexpr const char* kAsk = "This will delete the following directory and its contents. ";

TEST(Folders, DeleteFolderModesAndWalk) {
  Sandbox box;
  const fs::path w = box.Work();
  // Four identical folders, one for each case, so each delete can be checked on its own folder
  // afterwards.
  for (const char* f : {"a", "b", "c", "d"}) WriteFile(w / f / "inner" / "x.txt", "x");
  WriteFile(w / "d" / "locked.txt", "x");
  // Owner-read only, so the noask case has to remove a read-only file as well.
  fs::permissions(w / "d" / "locked.txt", fs::perms::owner_read);
  WriteFile(w / "outside" / "keep.txt", "keep");
  // Both links point at "outside", whose keep.txt has to survive deleting the folder that holds a
  // link and deleting a top-level link.
  symlink((w / "outside").c_str(), (w / "d" / "link").c_str());
  symlink((w / "outside").c_str(), (w / "toplink").c_str());
  box.RunCases({
      {"modes are exact: Ask and NOASK do nothing",
       {Call("deletefolder", R"("a","Ask")"), Call("deletefolder", R"("a","NOASK")")},
       {Done("deletefolder"), Done("deletefolder")}},
      {"ask shows the exact text; Cancel keeps the folder",
       {R"({"answer":["cancel"]})", Call("deletefolder", R"("a","ask")")},
       {Dialog("confirm", "Confirm", std::string(kAsk) + "a Are you sure?"), Done("deletefolder")}},
      {"ask with OK deletes",
       {R"({"answer":["ok"]})", Call("deletefolder", R"("B","ask")")},
       {Dialog("confirm", "Confirm", std::string(kAsk) + "B Are you sure?"), Done("deletefolder")}},
      {"noask deletes read-only files and links, never what a link points to",
       {Call("deletefolder", R"("d","noask")"), Call("deletefolder", R"("toplink","noask")")},
       {Done("deletefolder"), Done("deletefolder")}},
  });
  // "a" is still there because "Ask", "NOASK" and the cancelled prompt all left it alone; "b" is
  // gone although the call named "B", so the folder name is matched without regard to case.
  EXPECT_TRUE(fs::exists(w / "a/inner/x.txt"));
  EXPECT_FALSE(fs::exists(w / "b"));
  EXPECT_FALSE(fs::exists(w / "d"));
  EXPECT_FALSE(fs::is_symlink(w / "toplink"));
  EXPECT_EQ(ReadFile(w / "outside/keep.txt"), "keep");
}

TEST(Folders, MakeChangeAndKnownFolders) {
  Sandbox box;
  const std::string work = box.Work().string();
  // appdir and getcurrentdir both give the current folder and follow changedir; the known folders
  // are built under the sandbox root; in player mode executablepath gives the folder the projector
  // was packed into.
  box.RunCases({
      {"makefolder makes the parents; an empty path is an error",
       {Call("makefolder", R"("c:\Games\Saves\Slot1\")"), Call("folderexists", R"("c:\games\saves\slot1",r)"),
        Call("makefolder", R"("",)")},
       {Done("makefolder"), Set("r", "true"), Done("folderexists"),
        Error("makefolder", R"("",)", Lux("Unable to create directory")), Done("makefolder")}},
      {"appdir is the current folder and follows changedir; a missing folder is an error",
       {Call("appdir", "r"), Call("makefolder", R"("sub")"), Call("changedir", R"("SUB")"), Call("appdir", "r"),
        Call("getcurrentdir", "r"), Call("changedir", R"("nope")")},
       {Set("r", work), Done("appdir"), Done("makefolder"), Done("changedir"), Set("r", work + "/sub"), Done("appdir"),
        Set("r", work + "/sub"), Done("getcurrentdir"),
        Error("changedir", R"("nope")", Lux("Cannot change directory to nope")), Done("changedir")}},
      {"tempdir and the known folders end with a slash",
       {Call("tempdir", "r"), Call("getdesktop", "r"), Call("getfavorites", "r"), Call("getstartup", "r")},
       {Set("r", box.Temp().string() + "/"), Done("tempdir"), Set("r", box.Root().string() + "/home/Desktop/"),
        Done("getdesktop"), Set("r", box.Root().string() + "/data/lumenforge/Favorites/"), Done("getfavorites"),
        Set("r", box.Root().string() + "/config/autostart/"), Done("getstartup")}},
      {"executablepath is the running program's folder, with a slash",
       {Call("executablepath", "r")},
       {Set("r", std::string(LF_BINARY_DIR) + "/bin/"), Done("executablepath")},
       PlayerGives("the projector runs from the folder it was packed into",
                   {Set("r", KeptProjectorFolder() + "/"), Done("executablepath")})},
      {"shortpathname gives its input; longpathname the canonical native path, or its input",
       {Call("makefolder", R"("c:\Long Name")"), Call("shortpathname", R"("c:\long name\..\x",r)"),
        Call("longpathname", R"("c:\LONG NAME\..\long name",r)"), Call("longpathname", R"("c:\nope",r)")},
       {Done("makefolder"), Set("r", R"(c:\long name\..\x)"), Done("shortpathname"),
        Set("r", box.DriveC().string() + "/Long Name"), Done("longpathname"), Set("r", R"(c:\nope)"),
        Done("longpathname")}},
  });
}

// A folder the user set under Explorer's "Shell Folders" key wins over the desktop's own; the
// others keep theirs.
TEST(Folders, KnownFoldersFollowTheShellFoldersKey) {
  Sandbox box;
  // The key is set through the tool before the console runs, so the console finds it already in
  // the registry.
  const ToolRun set =
      RunTool({"registry", "set", R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders)",
               "Favorites", R"(C:\My Favourites)"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  // C:\My Favourites becomes a path under the sandbox's drive C with a slash added, while the
  // desktop keeps its default.
  box.RunCases({{"getfavorites reads the key",
                 {Call("getfavorites", "r"), Call("getdesktop", "r")},
                 {Set("r", box.DriveC().string() + "/My Favourites/"), Done("getfavorites"),
                  Set("r", box.Root().string() + "/home/Desktop/"), Done("getdesktop")}}});
}

TEST(Folders, Copies) {
  Sandbox box;
  const fs::path w = box.Work();
  WriteFile(w / "src" / "a.txt", "a");
  WriteFile(w / "src" / "deep" / "b.txt", "b");
  // A relative link inside the source folder; the copy has to stay a link (checked below) instead
  // of becoming a copy of a.txt.
  symlink("a.txt", (w / "src" / "link").c_str());
  WriteFile(w / "dest" / "old.txt", "old");
  WriteFile(w / "one.txt", "one");
  // copyfile into an existing folder keeps the file's name; copyfolder into an existing folder
  // nests the copy as dest/src; copying src into its own subfolder creates nothing.
  box.RunCases({
      {"copyfile: under a new name (parents made), into a folder, over an existing file",
       {Call("copyfile", R"("one.txt","new\copy.txt")"), Call("copyfile", R"("ONE.TXT","dest")"),
        Call("copyfile", R"("src\a.txt","dest\old.txt")")},
       {Done("copyfile"), Done("copyfile"), Done("copyfile")}},
      {"copyfolder: to a new name, into an existing folder, never into itself",
       {Call("copyfolder", R"("src","copy")"), Call("copyfolder", R"("src","dest")"),
        Call("copyfolder", R"("src","src\deep")")},
       {Done("copyfolder"), Done("copyfolder"), Done("copyfolder")}},
  });
  EXPECT_EQ(ReadFile(w / "new/copy.txt"), "one");
  EXPECT_EQ(ReadFile(w / "dest/one.txt"), "one");
  // old.txt now holds "a", because the third copy wrote over it.
  EXPECT_EQ(ReadFile(w / "dest/old.txt"), "a");
  EXPECT_EQ(ReadFile(w / "copy/deep/b.txt"), "b");
  EXPECT_EQ(ReadFile(w / "dest/src/deep/b.txt"), "b");
  EXPECT_TRUE(fs::is_symlink(w / "copy/link"));
  // The copy into the folder's own subfolder left no nested src behind.
  EXPECT_FALSE(fs::exists(w / "src/deep/src"));
}

TEST(Attributes, SetAndGet) {
  Sandbox box;
  const fs::path f = box.Work() / "f.txt";
  // Rebuilds the file from scratch for each case: mode 0644, then the stored attribute letters if
  // there are any, and only after that the read-only mode.
  const auto reset = [&](const std::string& letters, bool readOnly) {
    WriteFile(f, "x");
    fs::permissions(f, fs::perms(0644));
    if (!letters.empty()) setxattr(f.c_str(), "user.lumenforge.attribs", letters.data(), letters.size(), 0);
    if (readOnly) fs::permissions(f, fs::perms(0444));
  };
  // Reads the archive, hidden, read-only and system flags into the variables a, h, r and s.
  const std::string get = Call("getfileattribs", R"("F.TXT",a,h,r,s)");
  const auto attribs = [](const char* a, const char* h, const char* r, const char* s) {
    return std::vector<std::string>{Set("a", a), Set("h", h), Set("r", r), Set("s", s), Done("getfileattribs")};
  };
  struct AttribCase {
    const char* what;
    std::string letters;
    bool readOnly;
    std::string change;
    std::vector<std::string> expected;
    mode_t mode;
  };
  // A "+" code replaces the stored letters with that one letter and also clears read-only, which
  // is held in the mode bits (0644 or 0444); a "-" code removes just one letter; codes match
  // case-sensitively.
  const std::vector<AttribCase> cases = {
      {"+H on a read-only archive file leaves it hidden only", "A", true, "+H",
       attribs("false", "true", "false", "false"), 0644},
      {"-R on a hidden read-only archive file keeps hidden and archive", "AH", true, "-R",
       attribs("true", "true", "false", "false"), 0644},
      {"+R replaces the stored letters", "AHS", false, "+R", attribs("false", "false", "true", "false"), 0444},
      {"-S clears one letter", "AS", true, "-S", attribs("true", "false", "true", "false"), 0444},
      {"codes are case-sensitive: +h does nothing", "A", false, "+h", attribs("true", "false", "false", "false"), 0644},
  };
  for (const AttribCase& c : cases) {
    SCOPED_TRACE(c.what);
    reset(c.letters, c.readOnly);
    std::vector<std::string> expected = {Done("setfileattribs")};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    // The expected output is setfileattribs' Done, then the four Sets and the Done that
    // getfileattribs gives.
    EXPECT_EQ(box.Run({Call("setfileattribs", R"("f.txt",")" + c.change + "\""), get}), expected);
    EXPECT_EQ(Mode(f), c.mode);  // tests run as root: the mode bits, not access(), tell read-only
  }
  // No attribute letters are stored on this file, yet it reads as hidden because of the leading
  // dot.
  WriteFile(box.Work() / ".dotfile", "x");
  box.RunCases({
      {"a dot name is hidden; a missing path answers false four times",
       {Call("getfileattribs", R"(".dotfile",a,h,r,s)"), Call("getfileattribs", R"("nope",a,h,r,s)")},
       {Set("a", "false"), Set("h", "true"), Set("r", "false"), Set("s", "false"), Done("getfileattribs"),
        Set("a", "false"), Set("h", "false"), Set("r", "false"), Set("s", "false"), Done("getfileattribs")}},
  });
}

TEST(Attributes, DateInTheShortFormat) {
  Sandbox box;
  const fs::path f = box.Work() / "dated.txt";
  WriteFile(f, "x");
  // 12:00 UTC still falls on this date in every time zone less than twelve hours from UTC, so the
  // local date the check works out stays the same.
  const QDate date(2001, 2, 3);
  const timeval noon[2] = {{981201600, 0}, {981201600, 0}};  // 2001-02-03 12:00 UTC
  utimes(f.c_str(), noon);
  // The expected text is built from the system locale's short format, so the check holds whatever
  // locale the test runs under.
  box.RunCases(
      {{"the user's short date format, date only",
        {Call("getfiledate", R"("DATED.TXT",r)")},
        {Set("r", QLocale::system().toString(date, QLocale::ShortFormat).toStdString()), Done("getfiledate")}}});
}

}  // namespace
