// Favourites as files: the list text, shortcut files, and titles made into file names.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "browser/favorites.h"

namespace {

using lf::browser::AddFavorite;
using lf::browser::FavoriteFileName;
using lf::browser::FavoritesText;
using lf::browser::ReadFavorites;
using lf::browser::ShortcutAddress;

// The cases show that only the first ".url" is dropped, in any case: "a.URL.b.url" loses the
// ".URL" after "a" and keeps the trailing ".url". Pairs keep their listed order, joined as
// name;address with commas between them, and an empty list gives empty text.
TEST(FavoritesText, KeepsTheListedOrderAndDropsTheFirstUrlOnly) {
  EXPECT_EQ(FavoritesText({{"News.url", "A"}, {"Mail.URL", "B"}}), "News;A,Mail;B");
  EXPECT_EQ(FavoritesText({{"a.URL.b.url", "x"}}), "a.b.url;x");
  EXPECT_EQ(FavoritesText({}), "");
}

// Section and key names match in any case, and spaces around '=' and the value are trimmed. A URL
// line counts only inside the [InternetShortcut] section, even when that section comes after
// another. With no section header at all, or with empty text, the address is empty.
TEST(ShortcutAddress, ReadsUrlOfTheShortcutSectionOnly) {
  struct Case {
    const char* text;
    const char* address;
  } cases[] = {
      {"[InternetShortcut]\r\nURL=http://a/\r\n", "http://a/"},
      {"[internetshortcut]\nurl = http://b/ \n", "http://b/"},
      {"[Other]\nURL=http://no/\n[InternetShortcut]\nIconIndex=0\nURL=http://c/\n", "http://c/"},
      {"[Other]\nURL=http://no/\n", ""},
      {"URL=http://no/\n", ""},
      {"", ""},
  };
  // Streaming c.text names the failing input in the message, since the cases share one loop.
  for (const Case& c : cases) EXPECT_EQ(ShortcutAddress(c.text), c.address) << c.text;
}

TEST(FavoriteFileName, MakesTitlesSafeFileNames) {
  struct Case {
    std::string title, name;
  } cases[] = {
      {"My Page", "My Page"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
      {"tab\there", "tab_here"},
      {"  .hidden. ", "hidden"},
      {"..", ""},
      {"", ""},
      {std::string(300, 'x'), std::string(200, 'x')},
      // Cut at 200 bytes without splitting a two-byte character.
      {std::string(199, 'x') + "\xc3\xa9", std::string(199, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(FavoriteFileName(c.title), c.name) << c.title;
}

class FavoritesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart. Removing the folder first clears
    // anything a crashed run with the same id left behind.
    folder_ = std::filesystem::temp_directory_path() / ("favorites_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

// Adding the same title twice writes the same file, so only the second address remains. The ':'
// becomes '_' and ".url" is appended. A folder named like a favourite and a non-.url file are both
// skipped. A title that trims to an empty name throws instead of writing a nameless file.
TEST_F(FavoritesFolder, AddedFavoritesReadBackAndReplaceTheirNamesake) {
  AddFavorite(folder_.string(), "Site: News", "http://127.0.0.1/a");
  AddFavorite(folder_.string(), "Site: News", "http://127.0.0.1/b");
  std::filesystem::create_directory(folder_ / "Links.url");  // a folder, not a favourite
  std::ofstream(folder_ / "notes.txt") << "URL=http://no/";
  const auto favorites = ReadFavorites(folder_.string());
  ASSERT_EQ(favorites.size(), 1u);
  EXPECT_EQ(favorites[0].fileName, "Site_ News.url");
  EXPECT_EQ(favorites[0].address, "http://127.0.0.1/b");
  EXPECT_THROW(AddFavorite(folder_.string(), " .. ", "http://x/"), std::runtime_error);
}

TEST_F(FavoritesFolder, ALineBreakInTheAddressAddsNoLines) {
  // CR and LF are stripped from the address, so the injected "[Other]" and "URL=" stay on the one
  // URL line. The file is read in binary so its CRLF line ending can be compared.
  AddFavorite(folder_.string(), "t", "http://127.0.0.1/a\r\n[Other]\r\nURL=evil");
  std::ifstream in(folder_ / "t.url", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "[InternetShortcut]\r\nURL=http://127.0.0.1/a[Other]URL=evil\r\n");
}

// An empty folder setting, and a path that cannot be a folder because /dev/null is a file, both
// give an empty list rather than an error.
TEST(ReadFavorites, MissingOrUnsetFolderListsNothing) {
  EXPECT_TRUE(ReadFavorites("").empty());
  EXPECT_TRUE(ReadFavorites("/dev/null/lumenforge/favorites").empty());
}

}  // namespace
