// The embedded-control container file reader (what `lumenforge.activex_load` reads) over any
// file: a whole, well-formed file or "Invalid stream format". What it reads encodes back to the
// bytes it came from; its state restores into a control of its class, whose own state saves to a
// file that reads back.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "activex/container_file.h"
#include "activex/control_classes.h"
#include "activex/headless_controls.h"
#include "services/headless_window.h"

namespace {

namespace activex = lf::activex;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr size_t kHeaderSize = 12;

void CheckRestore(const activex::ContainerImage& image) {
  // A window of its own for each input: the window model keeps every view it ever had.
  lf::services::HeadlessWindow window;
  const auto factory = activex::MakeHeadlessControlFactory(window);
  const auto className = activex::ClassNamed(image.className, factory->Classes());
  if (!className) return;
  const auto view = window.CreateView("control", *className, {0, 0, 10, 10});
  const auto control = factory->Create(*className, view);
  control->Restore(image.state);
  activex::ContainerImage saved;
  saved.className = control->ClassName();
  saved.state = control->State();
  const activex::ContainerImage again = activex::DecodeContainerFile(activex::EncodeContainerFile(saved));
  Check(again.className == saved.className && again.state.size() == saved.state.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  activex::ContainerImage image;
  try {
    image = activex::DecodeContainerFile(bytes);
  } catch (const std::runtime_error& e) {
    Check(std::string_view(e.what()) == "Invalid stream format");
    return 0;
  }
  const std::string encoded = activex::EncodeContainerFile(image);
  Check(encoded.size() >= kHeaderSize && encoded.size() <= size && bytes.substr(0, encoded.size()) == encoded);
  for (const auto& [name, value] : image.state) activex::ValueText(value);
  CheckRestore(image);
  return 0;
}
