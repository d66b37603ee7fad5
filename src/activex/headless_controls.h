#pragma once
// The controls of the headless console. Every allow-listed class is made as a model that shows
// its class (and its document) on its view in the window model; a program may add classes of its
// own whose objects have members to reach through late binding (the console's test control).
// Verbs sent to a model are listed on its view.
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "activex/control.h"
#include "activex/control_classes.h"

namespace lf::activex {

// A class added to the headless allow-list: its object, and its own verbs where it has them.
struct HeadlessExtraClass {
  ControlClass description;
  std::function<std::unique_ptr<QObject>()> make;
  std::vector<Verb> verbs;                         // empty: the object's meta-object verbs
  std::function<void(QObject&, int verb)> doVerb;  // may be empty
};

std::unique_ptr<ControlFactory> MakeHeadlessControlFactory(services::EmbeddedViews& views,
                                                           std::vector<HeadlessExtraClass> extra = {});

}  // namespace lf::activex
