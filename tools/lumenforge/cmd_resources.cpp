// lumenforge resources: lists the resources a packed executable carries.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "lumenforge/cli.h"
#include "lumenforge/input_files.h"
#include "projector/resources.h"

namespace lf::cli {

namespace {

constexpr const char* kSub = "resources";

constexpr const char* kHelp = R"(usage: lumenforge resources FILE [-l]

Lists the resources of a packed executable, one per line: name and size in bytes.
Prints "no resources" for a bare stub or any other file without a resource block (exit
code 0). A damaged projector - a resource block or resource that does not check, or a
program followed by bytes that end in no resource block (a projector cut short, or with
bytes added at its end) - lists nothing: the reason goes to stderr and the exit code is 1.

  -l, --long    also the offset and CRC-32 of each resource and the bare stub's size
)";

void PrintEntries(const lf::projector::ResourceReader& reader, bool longFormat) {
  size_t width = 4;
  for (const auto& e : reader.Entries()) width = std::max(width, e.name.size());
  for (const auto& e : reader.Entries()) {
    // Each name is padded with spaces to the widest name, which is at least 4, plus two spaces
    // before the size: with the names "a" and "music" the width is 5, so "a" gets 5 - 1 + 2 = 6
    // spaces.
    std::cout << e.name << std::string(width - e.name.size() + 2, ' ') << e.size;
    if (longFormat) {
      char crc[16];
      // The CRC is printed as eight lower-case hex digits with leading zeros.
      std::snprintf(crc, sizeof crc, "%08x", e.crc32);
      std::cout << "  offset " << e.offset << "  crc32 " << crc;
    }
    std::cout << "\n";
  }
  // The stub size is printed once, after all entries, and only in the long format.
  if (longFormat) std::cout << "stub " << reader.StubSize() << " bytes\n";
}

// The readability check, the open and the verification all come before any output, so a damaged
// projector prints nothing to stdout and Fail reports the reason.
int List(const std::string& path, bool longFormat) {
  std::string error;
  if (!CanReadFile(path, error)) return Fail(kSub, error);
  lf::projector::ResourceReader reader = lf::projector::ResourceReader::Open(path);
  std::string problem = reader.Problem();
  // VerifyAll runs only when opening found no problem, so the first problem found is the one
  // reported.
  if (problem.empty()) reader.VerifyAll(problem);
  if (!problem.empty()) return Fail(kSub, path + ": " + problem);
  // A file with no resource block is not an error here: it prints "no resources" and exits with
  // kOk.
  if (!reader.HasResources()) {
    std::cout << "no resources\n";
    return kOk;
  }
  PrintEntries(reader, longFormat);
  return kOk;
}

}  // namespace

int RunResources(const std::vector<std::string>& rawArgs) {
  try {
    // The subcommand takes no options with values, only the flags "help" and "long", with the
    // short forms h and l.
    ParsedArgs args = ParseArgs(rawArgs, {}, {"help", "long"}, {"h=help", "l=long"});
    if (!args.error.empty()) return Fail(kSub, args.error + " (see --help)", kUsage);
    if (AnswerHelpOrVersion(args, kHelp)) return kOk;
    // Both a missing FILE and extra arguments are usage errors and return kUsage.
    if (args.positional.size() != 1) return Fail(kSub, "give exactly one FILE (see --help)", kUsage);
    return List(args.positional[0], args.Has("long"));
  } catch (const std::exception& e) {
    // Any exception from parsing or reading becomes an ordinary failure carrying its message.
    return Fail(kSub, e.what());
  }
}

}  // namespace lf::cli
