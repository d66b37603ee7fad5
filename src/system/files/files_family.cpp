/*
 * Registers every command of the files family, handing the text commands utf8FileName_ by
 * reference so they can store the movie's file name here.
 */
#include "system/files/files_family.h"

namespace lf::system::files {

void FilesFamily::RegisterCommands(bridge::CommandTable& table) {
  RegisterTextCommands(table, utf8FileName_);
  RegisterFileCommands(table);
  RegisterFolderCommands(table);
  RegisterListingCommands(table);
  RegisterResourceCommands(table);
}

}  // namespace lf::system::files
