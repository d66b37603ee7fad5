#pragma once
// Late binding over Qt's meta-object system: a control made of one or more QObjects (a widget and
// the objects behind it), whose properties and public methods are reached by name, ignoring case.
// Only what those classes declare is reachable, never QObject's own methods (deleteLater).
#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

#include "activex/control.h"

namespace lf::activex {

class MetaObjectControl : public Control {
 public:
  // `targets` are searched in order; the first that has a member answers for it.
  MetaObjectControl(std::string className, const std::vector<QObject*>& targets);

  std::string ClassName() const override { return className_; }
  std::string LookUp(const std::string& name) override;
  Value GetProperty(const std::string& member) override;
  void SetProperty(const std::string& member, const Value& value) override;
  Value CallMethod(const std::string& member, const std::vector<Value>& arguments) override;
  std::vector<Verb> Verbs() const override;
  void DoVerb(int /*verb*/) override {}
  std::vector<StateEntry> State() override;
  void Restore(const std::vector<StateEntry>& state) override;

 protected:
  std::vector<QObject*> LiveTargets() const;

 private:
  std::string className_;
  std::vector<QPointer<QObject>> targets_;
};

}  // namespace lf::activex
