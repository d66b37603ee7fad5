#include "lumenforge/cli.h"

namespace lf::cli {

int RunPlay(const std::vector<std::string>&) { return Fail("play", "not built yet"); }

}  // namespace lf::cli
