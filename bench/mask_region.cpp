// Reads a BMP and builds the window region lumenforge.maskon would give it; prints the count.
#include <cstdio>
#include <exception>

#include "window/mask_bitmap.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mask_region FILE.bmp\n");
    return 2;
  }
  try {
    const auto region = lf::window::MaskRegion(lf::window::ReadBmpFile(argv[1]));
    std::printf("%zu rectangles\n", region.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mask_region: %s\n", e.what());
    return 1;
  }
  return 0;
}
