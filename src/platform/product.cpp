/*
 * Gives the product banner as one fixed string holding the name and version.
 */
#include "platform/product.h"

namespace lf {
const char* ProductBanner() { return "Lumenforge 0.1.0"; }
}  // namespace lf
