/*
 * Keeps command handlers keyed by lower-cased word. The family overload checks the word against
 * the command index before delegating, so a word it registers is one the index lists. Find looks
 * words up without copying them into a string.
 */
#include "bridge/command_table.h"

#include <algorithm>
#include <stdexcept>

#include "bridge/command_index.h"
#include "platform/ascii.h"

namespace lf::bridge {

std::string AsciiLowerCase(std::string_view text) { return platform::AsciiLowerCase(text); }

void CommandTable::Register(std::string_view word, CommandHandler handler) {
  std::string key = AsciiLowerCase(word);
  // An empty std::function would only throw once called; rejecting it here points at the
  // registration instead.
  if (!handler) throw std::logic_error("command '" + key + "' registered without a handler");
  // emplace returns false in .second when the key exists, so words differing only in case count as
  // duplicates.
  if (!handlers_.emplace(key, std::move(handler)).second) {
    throw std::logic_error("command '" + key + "' registered twice");
  }
}

void CommandTable::Register(std::string_view family, std::string_view word, CommandHandler handler) {
  if (!IsIndexedWordOf(family, word)) {
    throw std::logic_error("command '" + std::string(word) + "' is not listed under '" + std::string(family) + "'");
  }
  Register(word, std::move(handler));
}

const CommandHandler* CommandTable::Find(std::string_view lowerWord) const {
  // The transparent Hash and std::equal_to<> let a string_view be looked up without building a
  // std::string.
  auto it = handlers_.find(lowerWord);
  return it == handlers_.end() ? nullptr : &it->second;
}

bool CommandTable::Contains(std::string_view word) const { return Find(AsciiLowerCase(word)) != nullptr; }

std::vector<std::string> CommandTable::Words() const {
  std::vector<std::string> words;
  words.reserve(handlers_.size());
  for (const auto& [word, handler] : handlers_) words.push_back(word);
  // Sorted because an unordered_map iterates in no fixed order.
  std::sort(words.begin(), words.end());
  return words;
}

}  // namespace lf::bridge
