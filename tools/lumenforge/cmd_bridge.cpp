#include "lumenforge/cli.h"

namespace lf::cli {

int RunBridge(const std::vector<std::string>&) { return Fail("bridge", "not built yet"); }

}  // namespace lf::cli
