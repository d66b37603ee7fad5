#pragma once
// Product identity shared by the player and the authoring tool.
namespace lf {
inline constexpr const char* kProductName = "Lumenforge";
inline constexpr const char* kProductVersion = "0.1.0";
const char* ProductBanner();
}  // namespace lf
