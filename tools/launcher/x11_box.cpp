#include "launcher/x11_box.h"

namespace lf::launcher {

void ShowX11Box(const std::string&, const std::string&) {}

}  // namespace lf::launcher
