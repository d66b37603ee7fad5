#pragma once
// The container file: a 12-byte header of three 32-bit little-endian fields (the signature
// "BDOC", the drawing aspect and the byte count N of what follows), then N bytes of the object's
// image. The image is ours: the object's class and its state as named, typed values. Reading
// checks every length against what is there.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "activex/control.h"

namespace lf::activex {

inline constexpr uint32_t kAspectContent = 1;

struct ContainerImage {
  uint32_t aspect = kAspectContent;
  std::string className;
  std::vector<StateEntry> state;
};

std::string EncodeContainerFile(const ContainerImage& image);
// Throws "Invalid stream format" for a file that is not a whole, well-formed container file.
ContainerImage DecodeContainerFile(std::string_view bytes);

// A value as the movie gets it: numbers in decimal, empty and null as the empty text, booleans
// as "True" and "False".
std::string ValueText(const Value& value);

}  // namespace lf::activex
