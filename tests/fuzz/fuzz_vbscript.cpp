// The VBScript interpreter: the input is a script; it is parsed and run (global code and then a
// function named F, with five parameters), with small step and time budgets. Whatever the script
// is, the run must end with a value or the language's error, never a crash, hang or leak.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "script/vbscript/dates.h"
#include "script/vbscript/vbscript.h"

namespace {

class FuzzHost : public lf::script::vbscript::Host {
 public:
  int MessageBox(const std::u16string&, int buttons, const std::u16string&) override { return buttons % 7 + 1; }
  std::optional<std::u16string> InputBox(const std::u16string& prompt, const std::u16string&,
                                         const std::u16string& initial) override {
    if (prompt.size() % 2) return std::nullopt;
    return initial;
  }
  double Now() override { return 45306.627835648; }
  // A wall-clock guard beside the step budget, for scripts whose steps are each expensive.
  bool Interrupted() override { return std::chrono::steady_clock::now() - start_ > std::chrono::seconds(2); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  FuzzHost host;
  lf::script::vbscript::Limits limits;
  limits.maxSteps = 20000;
  limits.maxCallDepth = 64;
  try {
    lf::script::vbscript::RunFunction(script, "F", {"1", "two", "", "3.5", "-4"}, host, limits);
  } catch (const std::runtime_error&) {
    // A script error or the budget: both are expected outcomes.
  }
  return 0;
}
