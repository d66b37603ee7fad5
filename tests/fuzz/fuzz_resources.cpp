// Fuzzes the resource block reader over arbitrary file bytes.
//
// A mutated file almost never keeps a valid index checksum, so when the input's first byte
// is odd the harness writes the right checksum into the trailer before reading: that lets
// the fuzzer reach the bounds checks of the index parser instead of stopping at the checksum.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/little_endian.h"
#include "projector/resources.h"

namespace {

using namespace lf::projector;
using lf::platform::GetLittleEndian;
using lf::platform::PutLittleEndian;

void RepairChecksum(std::string& file) {
  if (!EndsInResourceBlock(file)) return;
  const size_t trailerAt = file.size() - kResourceTrailerSize;
  uint32_t indexSize = GetLittleEndian<uint32_t>(file, trailerAt + 24);
  if (indexSize > trailerAt) return;
  auto crc = [](uLong c, std::string_view s) {
    return crc32(c, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
  };
  std::string_view view(file);
  uLong c = crc(0, view.substr(trailerAt - indexSize, indexSize));
  c = crc(c, view.substr(trailerAt, 28));
  c = crc(c, view.substr(file.size() - kResourceMagic.size()));
  std::string checksum;
  PutLittleEndian<uint32_t>(checksum, static_cast<uint32_t>(c));
  file.replace(trailerAt + 28, 4, checksum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  if (size > 0 && (data[0] & 1)) RepairChecksum(file);

  ResourceReader reader = ResourceReader::FromView(file);
  if (reader.StubSize() > file.size()) __builtin_trap();
  for (const auto& entry : reader.Entries()) {
    if (reader.Find(entry.name) == nullptr) __builtin_trap();
    ResourceData bytes = reader.ReadEntry(entry);
    if (bytes.ok() && bytes.bytes.size() != entry.size) __builtin_trap();
  }
  std::string error;
  reader.VerifyAll(error);

  // Whatever the reader calls the bare stub takes a fresh block and gives it back.
  int64_t bare = BareStubSize(file);
  if (bare >= 0) {
    std::string stub = file.substr(0, static_cast<size_t>(bare));
    if (AppendResources(stub, {{"FLASHRES", "movie"}, {"INIRES", ""}}, error)) {
      ResourceReader again = ResourceReader::FromView(stub);
      if (again.StubSize() != static_cast<uint64_t>(bare) || again.Read("flashres").bytes != "movie") __builtin_trap();
    }
  }
  return 0;
}
