#include "lumenforge/cli.h"

namespace lf::cli {

int RunResources(const std::vector<std::string>&) { return Fail("resources", "not built yet"); }

}  // namespace lf::cli
