#include "activex/headless_controls.h"

#include <stdexcept>

#include "activex/meta_object_control.h"
#include "activex/test_control.h"

namespace lf::activex {
namespace {

class HeadlessControl : public MetaObjectControl {
 public:
  HeadlessControl(const std::string& className, std::unique_ptr<QObject> object, services::EmbeddedViews& views,
                  services::ViewId view)
      : MetaObjectControl(className, {object.get()}), object_(std::move(object)), views_(views), view_(view) {
    views_.Describe(view_, "class", className);
  }

  std::vector<Verb> Verbs() const override {
    if (!dynamic_cast<TestControl*>(object_.get())) return MetaObjectControl::Verbs();
    return {{0, "&Edit"}, {-2, "&Open"}, {3, "&Ring"}};
  }
  void DoVerb(int verb) override {
    views_.Describe(view_, "verb", std::to_string(verb));
    if (auto* test = dynamic_cast<TestControl*>(object_.get()); test && verb == 3) test->Ring();
  }
  void Detach() override { views_.Describe(view_, "detached", ClassName()); }

  void ShowDocument(const std::string& path) {
    document_ = path;
    views_.Describe(view_, "document", path);
  }
  std::string DocumentPath() const override { return document_; }

 private:
  std::unique_ptr<QObject> object_;
  services::EmbeddedViews& views_;
  services::ViewId view_;
  std::string document_;
};

class HeadlessControlFactory : public ControlFactory {
 public:
  explicit HeadlessControlFactory(services::EmbeddedViews& views) : views_(views) {}
  const std::vector<ControlClass>& Classes() const override { return HeadlessControlClasses(); }

  std::shared_ptr<Control> Create(const std::string& className, services::ViewId view) override {
    std::unique_ptr<QObject> object =
        className == "TestControl" ? std::make_unique<TestControl>() : std::make_unique<QObject>();
    return std::make_shared<HeadlessControl>(className, std::move(object), views_, view);
  }
  std::shared_ptr<Control> CreateForDocument(const std::string& className, const std::string& path,
                                             services::ViewId view) override {
    auto control = std::make_shared<HeadlessControl>(className, std::make_unique<QObject>(), views_, view);
    control->ShowDocument(path);
    return control;
  }

 private:
  services::EmbeddedViews& views_;
};

}  // namespace

const std::vector<ControlClass>& HeadlessControlClasses() {
  static const std::vector<ControlClass> kClasses = [] {
    std::vector<ControlClass> classes = AllowedClasses();
    classes.push_back({"TestControl", {"LumenforgeTest.Control"}, "the console's test control"});
    return classes;
  }();
  return kClasses;
}

std::unique_ptr<ControlFactory> MakeHeadlessControlFactory(services::EmbeddedViews& views) {
  return std::make_unique<HeadlessControlFactory>(views);
}

}  // namespace lf::activex
