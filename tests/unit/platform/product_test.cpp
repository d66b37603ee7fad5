/*
 * Checks that the banner is the product name, a space, then the version.
 */
#include <gtest/gtest.h>

#include "platform/product.h"

TEST(Product, BannerNamesProductAndVersion) {
  EXPECT_EQ(std::string(lf::ProductBanner()), std::string(lf::kProductName) + " " + lf::kProductVersion);
}
