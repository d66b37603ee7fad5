// Listings, the recursive search, existence and sizes through the console.
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "sandbox.h"

namespace {

using namespace lf::testing;
namespace fs = std::filesystem;

TEST(Listings, FormatsMasksAndOrder) {
  Sandbox box;
  const fs::path d = box.Work() / "Data";
  // The names cover a case pair (A.TXT and a.txt), a name with no extension, a dot file and a
  // double extension, which together test masks and ordering.
  for (const char* name : {"b.txt", "A.TXT", "a.txt", "c.dat", "Makefile", ".hidden", "notes.txt.bak"})
    WriteFile(d / name, "x");
  // folder.txt matches *.txt but is a folder; .git and Hidden are the dot folder and the
  // attribute-hidden folder, both kept out of folder lists.
  for (const char* name : {"folder.txt", "Sub", ".git", "Hidden", "zeta"}) fs::create_directories(d / name);
  fs::create_directories(box.Work() / "empty");
  const char hidden[] = "H";
  // A length of 1 stores the single letter H without the string's terminator.
  setxattr((d / "Hidden").c_str(), "user.lumenforge.attribs", hidden, 1, 0);
  // A relative link to Sub; folder lists include it as "linked".
  symlink("Sub", (d / "linked").c_str());
  // Names are sorted without regard to case, and where two names tie the upper-case one comes
  // first, so A.TXT comes before a.txt; "*." matches only Makefile, since notes.txt.bak has an
  // extension.
  box.RunCases({
      {"a line list ends every name with CR LF; sorted without regard to case, then upper case first; folders stay out "
       "even when they match",
       {Call("getfilelist", R"("data","*.TXT",r)")},
       {Set("r", "A.TXT\r\na.txt\r\nb.txt\r\n"), Done("getfilelist")}},
      {"a separated list: any separator, none after the last; the folder may end in a backslash",
       {Call("getfilelist_del", R"("data\","*.txt",r,"<->")"), Call("getfilelist_del", R"("data","*.txt",r,"")")},
       {Set("r", "A.TXT<->a.txt<->b.txt"), Done("getfilelist_del"), Set("r", "A.TXTa.txtb.txt"),
        Done("getfilelist_del")}},
      {"*.* matches names without a dot; dot files are listed",
       {Call("getfilelist", R"("data","*.*",r)")},
       {Set("r", ".hidden\r\nA.TXT\r\na.txt\r\nb.txt\r\nc.dat\r\nMakefile\r\nnotes.txt.bak\r\n"), Done("getfilelist")}},
      {"? is one character; a trailing dot means no extension",
       {Call("getfilelist_del", R"("data","?.txt",r,"|")"), Call("getfilelist_del", R"("data","*.",r,"|")")},
       {Set("r", "A.TXT|a.txt|b.txt"), Done("getfilelist_del"), Set("r", "Makefile"), Done("getfilelist_del")}},
      {"a native folder without a trailing slash",
       {Call("getfilelist_del", "\"" + d.string() + R"(","*.dat",r,"|")"),
        Call("getfilesize", "\"" + d.string() + R"(\*.dat",r)")},
       {Set("r", "c.dat"), Done("getfilelist_del"), Set("r", "1"), Done("getfilesize")}},
      {"an empty or missing folder gives the empty text in both forms",
       {Call("getfilelist", R"("empty","*.*",r)"), Call("getfilelist_del", R"("missing","*.*",r,"|")"),
        Call("getfolderlist", R"("missing",r)"), Call("getfolderlist_del", R"("empty",r,"|")")},
       {Set("r", ""), Done("getfilelist"), Set("r", ""), Done("getfilelist_del"), Set("r", ""), Done("getfolderlist"),
        Set("r", ""), Done("getfolderlist_del")}},
      {"folders: no dot folders, no hidden ones, links to folders count",
       {Call("getfolderlist", R"("DATA",r)"), Call("getfolderlist_del", R"("data",r," / ")")},
       {Set("r", "folder.txt\r\nlinked\r\nSub\r\nzeta\r\n"), Done("getfolderlist"),
        Set("r", "folder.txt / linked / Sub / zeta"), Done("getfolderlist_del")}},
  });
}

TEST(Listings, RecursiveSearch) {
  Sandbox box;
  const fs::path t = box.Work() / "tree";
  WriteFile(t / "b.txt", "x");
  WriteFile(t / "A" / "z.txt", "x");
  WriteFile(t / "A" / "deep" / "y.TXT", "x");
  WriteFile(t / "c" / "x.txt", "x");
  WriteFile(t / "c" / "other.dat", "x");
  fs::create_directories(t / "match.txt");
  WriteFile(t / "match.txt" / "in.txt", "x");
  // The link points back up to tree; the expected result lists each file once, so the search does
  // not loop through it.
  symlink("..", (t / "c" / "loop").c_str());  // a link back up: visited once
  // The native full path of tree, with a trailing slash; a search that starts from it gives its
  // matches back in this full form.
  const std::string p = box.Work().string() + "/tree/";
  // Each folder's own matches, the folder match.txt among them, come before those of its
  // subfolders, which are taken in the order A, c, match.txt; results are joined by semicolons and
  // use forward slashes.
  box.RunCases({
      {"a folder's matches, matching folders among them, before its subfolders', depth first",
       {Call("findfile", R"("tree\*.txt",r)")},
       {Set("r", "tree/b.txt;tree/match.txt;tree/A/z.txt;tree/A/deep/y.TXT;tree/c/x.txt;tree/match.txt/in.txt"),
        Done("findfile")}},
      {"a full path comes back full; no match gives the empty text",
       {Call("findfile", R"(")" + p + R"(*.dat",r)"), Call("findfile", R"("tree\*.none",r)"),
        Call("findfile", R"("nowhere\*.txt",r)")},
       {Set("r", p + "c/other.dat"), Done("findfile"), Set("r", ""), Done("findfile"), Set("r", ""), Done("findfile")}},
  });
}

TEST(Listings, ExistenceAndSize) {
  Sandbox box;
  WriteFile(box.DriveC() / "config.ini", "12345");
  WriteFile(box.DriveC() / "b.ini", "123");
  fs::create_directories(box.DriveC() / "Games");
  { std::ofstream(box.Work() / "big.bin"); }
  fs::resize_file(box.Work() / "big.bin", 3ull << 30);  // sparse
  // The link points at a name that does not exist; fileexists still answers true for it.
  symlink("nowhere", (box.Work() / "dangling").c_str());
  // For c:\*.ini the sizes are 5 for config.ini and 3 for b.ini; getfilesize gives 3, so the first
  // match is b.ini, the first of the two names in order.
  box.RunCases({
      {"fileexists: a file, a folder, a wildcard with a match, a dangling link; not a missing file",
       {Call("fileexists", R"("c:\CONFIG.INI",r)"), Call("fileexists", R"("c:\games",r)"),
        Call("fileexists", R"("c:\*.ini",r)"), Call("fileexists", R"("dangling",r)"),
        Call("fileexists", R"("c:\*.exe",r)"), Call("fileexists", R"("c:\nope.ini",r)")},
       {Set("r", "true"), Done("fileexists"), Set("r", "true"), Done("fileexists"), Set("r", "true"),
        Done("fileexists"), Set("r", "true"), Done("fileexists"), Set("r", "false"), Done("fileexists"),
        Set("r", "false"), Done("fileexists")}},
      {"folderexists only for folders",
       {Call("folderexists", R"("C:\GAMES",r)"), Call("folderexists", R"("c:\config.ini",r)")},
       {Set("r", "true"), Done("folderexists"), Set("r", "false"), Done("folderexists")}},
      {"getfilesize: 64 bits, the first match of a wildcard, 0 for nothing and for a folder",
       {Call("getfilesize", R"("big.bin",r)"), Call("getfilesize", R"("c:\*.ini",r)"),
        Call("getfilesize", R"("c:\*.exe",r)"), Call("getfilesize", R"("c:\games",r)")},
       {Set("r", "3221225472"), Done("getfilesize"), Set("r", "3"), Done("getfilesize"), Set("r", "0"),
        Done("getfilesize"), Set("r", "0"), Done("getfilesize")}},
      {"getfiledate of a missing file or a folder",
       {Call("getfiledate", R"("c:\nope.ini",r)"), Call("getfiledate", R"("c:\games",r)")},
       {Set("r", "File not found"), Done("getfiledate"), Set("r", "File not found"), Done("getfiledate")}},
  });
}

}  // namespace
