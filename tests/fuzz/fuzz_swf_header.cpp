// Fuzzes the SWF reader: header, inflation, tag walking and DoAction injection.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "swf/header_reader.h"
#include "swf/injector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  std::string error;

  lf::swf::SwfHeader header;
  lf::swf::ReadSwfHeader(input, &header, &error);

  // A small cap keeps every run fast while still reaching the cap's error path.
  lf::swf::SwfFile file;
  if (lf::swf::LoadSwf(input, &file, &error, 4u << 20)) {
    lf::swf::TagIterator it(file.Tags());
    lf::swf::TagView tag;
    size_t bytes = 0;
    while (it.Next(&tag)) bytes += tag.body.size();
    if (bytes > file.data.size()) __builtin_trap();
  }

  static const uint8_t kActions[] = {0x07, 0x00};  // Stop, End
  lf::swf::InjectResult injected = lf::swf::InjectDoAction(input, kActions);
  if (injected.ok()) {
    // The result must read back as a movie whose length field is its size.
    lf::swf::SwfHeader again;
    if (!lf::swf::ReadSwfHeader(injected.bytes, &again, &error)) __builtin_trap();
    if (again.fileLength != injected.bytes.size()) __builtin_trap();
  }
  return 0;
}
