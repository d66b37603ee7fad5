#pragma once
// The files and folders family: whole-file text, file and folder operations, listings and the
// recursive search, attributes, the player's own resources and shortcuts. Every path a movie
// passes goes through platform::NativePath; paths given back are native.
#include <string>

namespace lf::bridge {
class CommandTable;
}

namespace lf::system::files {

class FilesFamily {
 public:
  void RegisterCommands(bridge::CommandTable& table);

  // The file that lumenforge.saveutf8 writes, as the movie gave it; "" until it is set.
  const std::string& Utf8FileName() const { return utf8FileName_; }

 private:
  std::string utf8FileName_;
};

// The user's private temporary folder (the one lux_temp names), made sure of on the way,
// ending in "/".
std::string TempDirectory();

// The commands of each concern, registered under the family's name.
void RegisterTextCommands(bridge::CommandTable& table, std::string& utf8FileName);
void RegisterFileCommands(bridge::CommandTable& table);
void RegisterFolderCommands(bridge::CommandTable& table);
void RegisterListingCommands(bridge::CommandTable& table);
void RegisterResourceCommands(bridge::CommandTable& table);

}  // namespace lf::system::files
