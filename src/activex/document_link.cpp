/*
 * Implements a control with no members for a document handed to the desktop. Every late-bound
 * access throws. Only the open verbs and the saved "Path" entry reach the document.
 */
#include "activex/document_link.h"

#include <stdexcept>

namespace lf::activex {

std::string DocumentLink::LookUp(const std::string&) { throw std::runtime_error("Unknown name."); }
Value DocumentLink::GetProperty(const std::string&) { throw std::runtime_error("Member not found."); }
void DocumentLink::SetProperty(const std::string&, const Value&) { throw std::runtime_error("Member not found."); }
Value DocumentLink::CallMethod(const std::string&, const std::vector<Value>&) {
  throw std::runtime_error("Member not found.");
}

void DocumentLink::DoVerb(int verb) {
  // Verbs other than 0 and -2 are ignored.
  if (verb == 0 || verb == -2) Open();
}

void DocumentLink::Restore(const std::vector<StateEntry>& state) {
  // Only a string "Path" entry is taken. Other entries and other value types are skipped, and the
  // current path is kept.
  for (const auto& [name, value] : state)
    if (name == "Path" && std::holds_alternative<std::string>(value)) path_ = std::get<std::string>(value);
}

void DocumentLink::Open() const {
  // With no callback or no path, nothing is opened.
  if (open_ && !path_.empty()) open_(path_);
}

}  // namespace lf::activex
