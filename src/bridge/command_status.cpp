/*
 * Answers questions about the command index and measures the command table against it. Word
 * lookups lower-case both sides with ASCII rules. The status table counts, per family, which
 * indexed words have a registered handler, and adds totals over all families.
 */
#include <algorithm>
#include <sstream>

#include "bridge/command_index.h"
#include "bridge/command_table.h"

namespace lf::bridge {

bool IsIndexedWord(std::string_view word) {
  std::string lower = AsciiLowerCase(word);
  for (const CommandFamily& family : CommandIndex()) {
    for (std::string_view w : family.words) {
      // Index words are lowered at each comparison because a few are written with capitals.
      if (AsciiLowerCase(w) == lower) return true;
    }
  }
  return false;
}

bool IsIndexedWordOf(std::string_view family, std::string_view word) {
  std::string lower = AsciiLowerCase(word);
  for (const CommandFamily& f : CommandIndex()) {
    // The family name must match exactly, case included, unlike the word.
    if (f.name != family) continue;
    for (std::string_view w : f.words) {
      if (AsciiLowerCase(w) == lower) return true;
    }
  }
  return false;
}

std::string CommandStatusMarkdown(const CommandTable& table) {
  std::ostringstream out;
  out << "| family | built | listed | not built yet |\n|---|---:|---:|---|\n";
  size_t implementedTotal = 0;
  size_t specifiedTotal = 0;
  for (const CommandFamily& family : CommandIndex()) {
    size_t implemented = 0;
    std::vector<std::string_view> missing;
    for (std::string_view word : family.words) {
      // Contains lower-cases the word itself, so capitalised index words still match their
      // registered handlers.
      if (table.Contains(word)) {
        ++implemented;
      } else {
        missing.push_back(word);
      }
    }
    out << "| " << family.name << " | " << implemented << " | " << family.words.size() << " | ";
    // A family with every word missing shows "all" instead of the list; a family with no words
    // also lands here, since zero equals zero.
    if (missing.size() == family.words.size()) {
      out << "all";
    } else {
      for (size_t i = 0; i < missing.size(); ++i) out << (i ? ", " : "") << missing[i];
    }
    out << " |\n";
    implementedTotal += implemented;
    specifiedTotal += family.words.size();
  }
  // The totals row sums the per-family counts over every family of the index.
  out << "| **all** | **" << implementedTotal << "** | **" << specifiedTotal << "** | |\n";
  return out.str();
}

}  // namespace lf::bridge
