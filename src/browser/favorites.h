#pragma once
// The user's favourites: Internet shortcut files ("<title>.url" holding an [InternetShortcut]
// section with the address in its URL value) directly in one folder.
#include <string>
#include <vector>

namespace lf::browser {

struct Favorite {
  std::string fileName;  // as listed, with its extension
  std::string address;
};

// The favourites in `folder` in the order the file system lists them: plain files whose names
// end in ".url" (any case); none when the folder is empty text or cannot be read.
std::vector<Favorite> ReadFavorites(const std::string& folder);

// "name;address" for each favourite, joined with ","; the name is the file name with its first
// ".url" (any case) removed.
std::string FavoritesText(const std::vector<Favorite>& favorites);

// The URL value of the InternetShortcut section of a shortcut file's text; "" when absent.
std::string ShortcutAddress(const std::string& text);

// A page title as a file name: characters no file name may hold (path separators, the ones
// Windows forbids, control characters) become "_", leading and trailing spaces and dots go,
// and the name is cut to a length every file system takes. "" when nothing is left.
std::string FavoriteFileName(const std::string& title);

// Writes "<FavoriteFileName(title)>.url" for `address` into `folder`, creating the folder when
// missing and replacing a favourite of the same name. Throws std::runtime_error when the title
// leaves no name or the file cannot be written.
void AddFavorite(const std::string& folder, const std::string& title, const std::string& address);

}  // namespace lf::browser
