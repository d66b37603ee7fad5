#include "lumenforge/cli.h"

namespace lf::cli {

int RunPack(const std::vector<std::string>&) { return Fail("pack", "not built yet"); }

}  // namespace lf::cli
