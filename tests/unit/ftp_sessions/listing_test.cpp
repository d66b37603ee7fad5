// Listing lines, item lists and the list texts the movie gets.
#include <gtest/gtest.h>

#include "net/ftp_sessions/ftp_errors.h"
#include "net/ftp_sessions/item_lists.h"
#include "net/ftp_sessions/listing_parser.h"

namespace lf::net::ftp {
namespace {

// Joins the parsed fields with | in a fixed order, ending in dir or file, and gives "none" when
// the parser rejects the line, so each case compares as one string.
std::string Fields(const std::optional<net::ftp_sessions::ListingEntry>& e) {
  if (!e) return "none";
  return e->name + "|" + e->date + "|" + e->size + "|" + e->attributes + "|" + e->owner + "|" + e->group + "|" +
         (e->folder ? "dir" : "file");
}

// The cases cover several listing styles. Unix lines collapse the date's double space, a link's
// name stops before " -> ", and a missing group stays empty. DOS <DIR> lines get size 0. VMS names
// lose ";1", ".DIR" marks a folder, size 4/9 gives 4, and [GROUP,OWNER] fills owner and group. A
// total line, an empty line, garbage, a nameless version and a non-numeric size all give none.
TEST(FtpListing, LinesOfEachStyle) {
  struct Case {
    const char* line;
    int type;
    const char* fields;
  } cases[] = {
      {"drwxr-xr-x   2 alice staff      4096 Jan 01 12:00 my folder", net::ftp_sessions::kAutoDetect,
       "my folder|Jan 01 12:00|4096|drwxr-xr-x|alice|staff|dir"},
      {"-rw-r--r--   1 alice staff        12 Mar 15  2021 a.txt", 2,
       "a.txt|Mar 15 2021|12|-rw-r--r--|alice|staff|file"},
      {"lrwxrwxrwx   1 alice staff         5 Jan 01 12:00 link -> a.txt", net::ftp_sessions::kAutoDetect,
       "link|Jan 01 12:00|5|lrwxrwxrwx|alice|staff|file"},
      {"-rw-r--r--   1 alice        12 Jan 01 12:00 nogroup", net::ftp_sessions::kAutoDetect,
       "nogroup|Jan 01 12:00|12|-rw-r--r--|alice||file"},
      {"01-02-24  10:30AM       <DIR>          Sub Dir", net::ftp_sessions::kAutoDetect,
       "Sub Dir|01-02-24 10:30AM|0||||dir"},
      {"01-02-24  10:30AM                 1234 b.txt", 15, "b.txt|01-02-24 10:30AM|1234||||file"},
      {"README.TXT;1   4/9  1-JAN-2024 12:00:00 [GROUP,OWNER] (RWED,RWED,RE,)", 10,
       "README.TXT|1-JAN-2024 12:00:00|4|(RWED,RWED,RE,)|OWNER|GROUP|file"},
      {"SUB.DIR;1   1/3  1-JAN-2024 12:00:00 [GROUP,OWNER] (RWE,RWE,RE,E)", net::ftp_sessions::kAutoDetect,
       "SUB|1-JAN-2024 12:00:00|1|(RWE,RWE,RE,E)|OWNER|GROUP|dir"},
      {"d [RWCEAFMS] admin     512 Jan 01 12:00 docs", net::ftp_sessions::kAutoDetect,
       "docs|Jan 01 12:00|512|[RWCEAFMS]|admin||dir"},
      {"total 12", net::ftp_sessions::kAutoDetect, "none"},
      {"", 2, "none"},
      {"garbage", net::ftp_sessions::kAutoDetect, "none"},
      {";1   4/9  1-JAN-2024 12:00:00", 10, "none"},  // a version with no name before it
      {"-rw-r--r-- 1 a b notasize Jan 01 12:00 x", 2, "none"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Fields(net::ftp_sessions::ParseListingLine(c.line, c.type)), c.fields) << c.line;
}

// Keywords match with exact case: "UNIX" gives 2, while "unix" and an empty keyword give nothing.
TEST(FtpListing, ServerTypeKeywordsHaveTheirCase) {
  EXPECT_EQ(net::ftp_sessions::ServerTypeFromKeyword("UNIX"), 2);
  EXPECT_EQ(net::ftp_sessions::ServerTypeFromKeyword("NetPresenz"), 21);
  EXPECT_EQ(net::ftp_sessions::ServerTypeFromKeyword("Netware"), 20);
  EXPECT_EQ(net::ftp_sessions::ServerTypeFromKeyword("unix"), std::nullopt);
  EXPECT_EQ(net::ftp_sessions::ServerTypeFromKeyword(""), std::nullopt);
}

// Splits on commas only and keeps spaces inside items. An empty middle item stays, and a single
// empty last item is dropped, so "," yields one empty item.
TEST(FtpListing, ItemListsKeepEmptyMiddleItemsAndDropAnEmptyLastOne) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"", {}},
      {"a.txt", {"a.txt"}},
      {"a.txt,,b.txt", {"a.txt", "", "b.txt"}},
      {"a.txt,b.txt,", {"a.txt", "b.txt"}},
      {",", {""}},
      {" a , b", {" a ", " b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(net::ftp_sessions::SplitItems(c.text), c.items) << c.text;
}

// An empty list gives ".". Otherwise the entries before the last come in reverse and the last
// stays last: A,B,C,D gives C,B,A,D, and A,B stays A,B. Detail entries follow the same order,
// joined by ";" with their fields joined by commas.
TEST(FtpListing, NameAndDetailListsPutTheLastEntryLast) {
  auto entries = [](std::initializer_list<const char*> names) {
    std::vector<net::ftp_sessions::ListingEntry> list;
    for (const char* name : names) list.push_back({name, "Jan 01", "1", "-rw-", "o", "g", false});
    return list;
  };
  EXPECT_EQ(net::ftp_sessions::NameList(entries({})), ".");
  EXPECT_EQ(net::ftp_sessions::NameList(entries({"A"})), "A");
  EXPECT_EQ(net::ftp_sessions::NameList(entries({"A", "B"})), "A,B");
  EXPECT_EQ(net::ftp_sessions::NameList(entries({"A", "B", "C", "D"})), "C,B,A,D");
  EXPECT_EQ(net::ftp_sessions::DetailList(entries({})), ".");
  EXPECT_EQ(net::ftp_sessions::DetailList(entries({"first", "second", "third"})),
            "second,Jan 01,1,-rw-,o,g;first,Jan 01,1,-rw-,o,g;third,Jan 01,1,-rw-,o,g");
}

// MoveTarget trims the folder and drops its trailing slash. It keeps only the name after a
// backslash path (c:\x\a.txt to /up/a.txt) but keeps a forward-slash path whole (d/a.txt to
// up/d/a.txt). ErrorName knows codes up to 37. RefusalCode maps a refused command and reply: REST
// with 554 gives resume failed, PASS with 530 gives access denied.
TEST(FtpListing, MoveTargetsAndErrorNames) {
  EXPECT_EQ(net::ftp_sessions::MoveTarget("a.txt", "  sub "), "sub/a.txt");
  EXPECT_EQ(net::ftp_sessions::MoveTarget("a.txt", "sub/"), "sub/a.txt");
  EXPECT_EQ(net::ftp_sessions::MoveTarget("c:\\x\\a.txt", "/up"), "/up/a.txt");
  EXPECT_EQ(net::ftp_sessions::MoveTarget("d/a.txt", "up"), "up/d/a.txt");
  EXPECT_EQ(net::ftp_sessions::ErrorName(0), "ftpNone");
  EXPECT_EQ(net::ftp_sessions::ErrorName(11), "ftpConnectionRefused");
  EXPECT_EQ(net::ftp_sessions::ErrorName(37), "ftpTransferResumeFailed");
  EXPECT_EQ(net::ftp_sessions::ErrorName(38), std::nullopt);
  EXPECT_EQ(net::ftp_sessions::RefusalCode("REST 100", 554), net::ftp_sessions::kFtpTransferResumeFailed);
  EXPECT_EQ(net::ftp_sessions::RefusalCode("PASS ****", 530), net::ftp_sessions::kFtpAccessDenied);
}

}  // namespace
}  // namespace lf::net::ftp
