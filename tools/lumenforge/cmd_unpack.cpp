#include "lumenforge/cli.h"

namespace lf::cli {

int RunUnpack(const std::vector<std::string>&) { return Fail("unpack", "not built yet"); }

}  // namespace lf::cli
