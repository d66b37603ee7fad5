/*
 * Builds the headless console's controls. Each one is a MetaObjectControl over one QObject, and it
 * reports what happens to it (its class, verbs, detach, its document) as key/value descriptions on
 * its view in EmbeddedViews. The factory's class list is the allow-list followed by the extra
 * classes. An extra class gets its own object and verbs; every other name gets a bare QObject with
 * no members of its own to reach.
 */
#include "activex/headless_controls.h"

#include <stdexcept>

#include "activex/meta_object_control.h"

namespace lf::activex {
namespace {

class HeadlessControl : public MetaObjectControl {
 public:
  HeadlessControl(const std::string& className, std::unique_ptr<QObject> object, const HeadlessExtraClass* extra,
                  services::EmbeddedViews& views, services::ViewId view)
      : MetaObjectControl(className, {object.get()}),
        object_(std::move(object)),
        extra_(extra),
        views_(views),
        view_(view) {
    views_.Describe(view_, "class", className);
  }

  std::vector<Verb> Verbs() const override {
    // An extra class that lists verbs offers those; otherwise the base's default Edit/Open pair is
    // used.
    return extra_ && !extra_->verbs.empty() ? extra_->verbs : MetaObjectControl::Verbs();
  }
  void DoVerb(int verb) override {
    views_.Describe(view_, "verb", std::to_string(verb));
    // The verb is described on the view even when there is no handler to run it.
    if (extra_ && extra_->doVerb) extra_->doVerb(*object_, verb);
  }
  void Detach() override { views_.Describe(view_, "detached", ClassName()); }

  void ShowDocument(const std::string& path) {
    document_ = path;
    views_.Describe(view_, "document", path);
  }
  std::string DocumentPath() const override { return document_; }

 private:
  std::unique_ptr<QObject> object_;
  const HeadlessExtraClass* extra_;  // owned by the factory, which outlives its controls' family
  services::EmbeddedViews& views_;
  services::ViewId view_;
  std::string document_;
};

class HeadlessControlFactory : public ControlFactory {
 public:
  HeadlessControlFactory(services::EmbeddedViews& views, std::vector<HeadlessExtraClass> extra)
      : views_(views), extra_(std::move(extra)), classes_(AllowedClasses()) {
    // Extras go after the allow-list. ClassNamed keeps the first match, so an alias shared with an
    // allow-listed class resolves to the allow-listed one.
    for (const HeadlessExtraClass& c : extra_) classes_.push_back(c.description);
  }
  const std::vector<ControlClass>& Classes() const override { return classes_; }

  std::shared_ptr<Control> Create(const std::string& className, services::ViewId view) override {
    for (const HeadlessExtraClass& c : extra_) {
      // The comparison is exact and case-sensitive against the extra class's description name.
      if (c.description.name == className)
        return std::make_shared<HeadlessControl>(className, c.make(), &c, views_, view);
    }
    // Any other name, allow-listed or not, gets a model over a bare QObject.
    return std::make_shared<HeadlessControl>(className, std::make_unique<QObject>(), nullptr, views_, view);
  }
  std::shared_ptr<Control> CreateForDocument(const std::string& className, const std::string& path,
                                             services::ViewId view) override {
    // A document control is always a bare model, even when the name belongs to an extra class.
    auto control = std::make_shared<HeadlessControl>(className, std::make_unique<QObject>(), nullptr, views_, view);
    control->ShowDocument(path);
    return control;
  }

 private:
  services::EmbeddedViews& views_;
  std::vector<HeadlessExtraClass> extra_;
  std::vector<ControlClass> classes_;
};

}  // namespace

std::unique_ptr<ControlFactory> MakeHeadlessControlFactory(services::EmbeddedViews& views,
                                                           std::vector<HeadlessExtraClass> extra) {
  return std::make_unique<HeadlessControlFactory>(views, std::move(extra));
}

}  // namespace lf::activex
