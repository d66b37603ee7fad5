#pragma once
// A document that no allowed control shows: the desktop's handler opens it in its own window,
// and the container keeps a link to it with no members to reach.
#include <functional>
#include <string>

#include "activex/control.h"

namespace lf::activex {

inline constexpr const char* kDocumentLinkClass = "DocumentLink";

class DocumentLink : public Control {
 public:
  DocumentLink(std::string path, std::function<void(const std::string&)> open)
      : path_(std::move(path)), open_(std::move(open)) {}

  std::string ClassName() const override { return kDocumentLinkClass; }
  std::string LookUp(const std::string& name) override;
  Value GetProperty(const std::string& member) override;
  void SetProperty(const std::string& member, const Value& value) override;
  Value CallMethod(const std::string& member, const std::vector<Value>& arguments) override;
  std::vector<Verb> Verbs() const override { return {{0, "&Open"}}; }
  // The primary verb and "open" hand the document to the desktop again.
  void DoVerb(int verb) override;
  std::vector<StateEntry> State() override { return {{"Path", path_}}; }
  void Restore(const std::vector<StateEntry>& state) override;
  std::string DocumentPath() const override { return path_; }
  void Open() const;

 private:
  std::string path_;
  std::function<void(const std::string&)> open_;
};

}  // namespace lf::activex
