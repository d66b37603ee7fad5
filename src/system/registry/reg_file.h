#pragma once
// The registry's text export format, as the system's registry editor writes it:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\My Game]
//   @="default value"
//   "Player"="Ann"
//   "Score"=dword:0000000c
//   "Path"=hex(2):25,00,54,00,00,00
//
// "[-KEY]" deletes a key and "NAME"=- a value. Files in UTF-8 or in UTF-16 with a byte-order
// mark are read; UTF-8 is written.
#include <optional>
#include <string>
#include <vector>

#include "system/registry/store.h"

namespace lf::system::registry {

struct FullKey {
  Root root;
  KeyNames key;
};

// "HKEY_CURRENT_USER\Software\x" or "HKCU\Software\x"; nullopt when the root is unknown or a
// name is empty.
std::optional<FullKey> ParseFullKey(const std::string& text);
std::string FullKeyText(const FullKey& key);

struct RegSection {
  FullKey key;
  bool deleteKey = false;
  std::vector<std::pair<std::string, std::optional<Value>>> values;  // nullopt: delete the value
};

struct RegParse {
  std::vector<RegSection> sections;
  std::string error;  // "line N: ..." when the file could not be read
};

RegParse ParseRegFile(const std::string& bytes);

// The key, its values and everything below it, as sections of a file (with the header when
// `header` is set).
std::string ExportKey(Store& store, const FullKey& key, bool header);

// One value as a line of the file: "name"=... (or @=... for the default value).
std::string ValueLine(const std::string& name, const Value& value);

// Applies the sections to the store. Returns "" or what could not be written.
std::string ImportSections(Store& store, const std::vector<RegSection>& sections);

}  // namespace lf::system::registry
