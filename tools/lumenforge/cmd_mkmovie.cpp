#include "lumenforge/cli.h"

namespace lf::cli {

int RunMkmovie(const std::vector<std::string>&) { return Fail("mkmovie", "not built yet"); }

}  // namespace lf::cli
