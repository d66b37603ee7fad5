// lumenforge unpack: extracts one or every resource of a packed executable to files.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <set>

#include "lumenforge/cli.h"
#include "lumenforge/input_files.h"
#include "platform/whole_file.h"
#include "projector/resources.h"

namespace lf::cli {

namespace {

namespace fs = std::filesystem;
using lf::projector::ResourceEntry;
using lf::projector::ResourceReader;

constexpr const char* kSub = "unpack";

constexpr const char* kHelp = R"(usage: lumenforge unpack FILE [NAME] [-o OUT | -d DIR]

Extracts resources of a packed executable. With NAME (compared without regard to case)
only that resource is written: to OUT ("-" for standard output), else into DIR. Without
NAME every resource is written into DIR. DIR defaults to the current folder and is
created when missing. Files are named after their resources, with every character other
than letters, digits, '.', '_' and '-' replaced by '_' and a leading '.' replaced by '_'.
Existing files are replaced whole, through a file beside them (a link is written through);
OUT may also be a device or pipe such as /dev/stdout, which is written into.

  -o, --output OUT   the file for the one resource NAME
  -d, --dir DIR      the folder to write into
)";

// A file name made from a resource name that cannot leave the folder or hide in it.
std::string SafeFileName(const std::string& name) {
  // Each byte outside letters, digits, '.', '_' and '-' becomes '_', so "../x" becomes ".._x". A
  // multi-byte UTF-8 character becomes one '_' per byte.
  std::string safe;
  for (char c : name) {
    bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    safe.push_back(plain ? c : '_');
  }
  // Replacing a leading '.' turns ".._x" into "_._x", so no name is hidden and none is "." or
  // "..".
  if (safe.empty() || safe[0] == '.') safe[0] = '_';
  return safe;
}

// Safe names for all entries; names that come out equal get "~2", "~3", ...
std::vector<std::string> UniqueFileNames(const std::vector<ResourceEntry>& entries) {
  // The result has the same order as `entries`: Unpack pairs names[i] with Entries()[i].
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const auto& e : entries) {
    std::string base = SafeFileName(e.name);
    std::string name = base;
    // Suffixes are tried from 2 upward until one is free. "a b" and "a_b" give "a_b" and "a_b~2".
    // Each suffixed name is also recorded as taken, so a later entry whose safe name is literally
    // "a_b~2" becomes "a_b~2~2".
    for (int n = 2; taken.count(name); ++n) name = base + "~" + std::to_string(n);
    taken.insert(name);
    names.push_back(name);
  }
  return names;
}

// `named`: the user named this path with -o, so a device or pipe there is written into.
bool WriteEntry(const ResourceReader& reader, const ResourceEntry& entry, const std::string& path, bool named,
                std::string& error) {
  // A read that fails, for example one that does not check, is turned into `error` and nothing is
  // written.
  lf::projector::ResourceData data = reader.ReadEntry(entry);
  if (!data.ok()) {
    error = data.error;
    return false;
  }
  // "-" sends the raw bytes to stdout. The flush makes a failed write show in the stream state
  // before it is returned.
  if (path == "-") {
    std::cout.write(data.bytes.data(), static_cast<std::streamsize>(data.bytes.size()));
    std::cout.flush();
    if (!std::cout) error = "cannot write to standard output";
    return static_cast<bool>(std::cout);
  }
  lf::platform::FileWrite how;
  // Only a path the user named with -o gets intoStreams. Per the help text, a device or pipe there
  // is written into, while other paths are replaced through a file beside them.
  how.intoStreams = named;
  if (const lf::platform::WriteOutcome written = lf::platform::WriteFileSafely(path, data.bytes, how); !written.ok()) {
    error = written.error;
    return false;
  }
  // The progress line goes to stderr, so stdout carries only resource bytes when "-" is used
  // elsewhere.
  std::cerr << "wrote " << path << " (" << data.bytes.size() << " bytes)\n";
  return true;
}

// Errors from create_directories are ignored. Success is judged by is_directory afterwards, so an
// existing folder passes and a path that names a file fails.
bool PrepareFolder(const std::string& dir, std::string& error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    error = "cannot create the folder " + dir;
    return false;
  }
  return true;
}

// This is the same open-then-verify order as the resources listing. The difference is that a file
// without resources is an error here, since there is nothing to extract.
int Unpack(const ParsedArgs& args) {
  const std::string& file = args.positional[0];
  std::error_code ec;
  std::string error;
  if (!CanReadFile(file, error)) return Fail(kSub, error);
  ResourceReader reader = ResourceReader::Open(file);
  std::string problem = reader.Problem();
  if (problem.empty()) reader.VerifyAll(problem);
  if (!problem.empty()) return Fail(kSub, file + ": " + problem);
  if (!reader.HasResources()) return Fail(kSub, file + ": no resources");

  std::string dir = args.Value("dir").value_or(".");
  if (args.positional.size() == 2) {
    // Find returns null when no entry matches the name.
    const ResourceEntry* entry = reader.Find(args.positional[1]);
    if (!entry) return Fail(kSub, file + " has no resource " + args.positional[1]);
    std::string out = args.Value("output").value_or("");
    bool named = !out.empty();
    // When -o names an existing folder it is treated like -d. The file goes inside under its safe
    // name, and named becomes false, so it is replaced rather than written into.
    if (!out.empty() && out != "-" && fs::is_directory(out, ec)) {
      dir = out;
      out.clear();
      named = false;
    }
    if (out.empty()) {
      if (!PrepareFolder(dir, error)) return Fail(kSub, error);
      // A single resource needs no "~n" suffix, so SafeFileName alone is enough.
      out = (fs::path(dir) / SafeFileName(entry->name)).string();
    }
    return WriteEntry(reader, *entry, out, named, error) ? kOk : Fail(kSub, error);
  }
  // The folder is prepared once for all entries. The loop stops at the first failed write, and
  // files written before it stay.
  if (!PrepareFolder(dir, error)) return Fail(kSub, error);
  std::vector<std::string> names = UniqueFileNames(reader.Entries());
  for (size_t i = 0; i < names.size(); ++i) {
    if (!WriteEntry(reader, reader.Entries()[i], (fs::path(dir) / names[i]).string(), false, error))
      return Fail(kSub, error);
  }
  return kOk;
}

}  // namespace

int RunUnpack(const std::vector<std::string>& rawArgs) {
  try {
    // "output" and "dir" take values; "help" is a flag. The short forms are o, d and h.
    ParsedArgs args = ParseArgs(rawArgs, {"output", "dir"}, {"help"}, {"o=output", "d=dir", "h=help"});
    if (!args.error.empty()) return Fail(kSub, args.error + " (see --help)", kUsage);
    if (AnswerHelpOrVersion(args, kHelp)) return kOk;
    if (args.positional.empty() || args.positional.size() > 2)
      return Fail(kSub, "give FILE and at most one NAME (see --help)", kUsage);
    // These checks run before the file is opened, so a bad combination of options fails with
    // kUsage without reading anything.
    if (args.Has("output") && args.Has("dir")) return Fail(kSub, "give -o OUT or -d DIR, not both", kUsage);
    if (args.Has("output") && args.positional.size() == 1)
      return Fail(kSub, "-o names the file for one resource: give NAME, or -d DIR for all", kUsage);
    return Unpack(args);
  } catch (const std::exception& e) {
    return Fail(kSub, e.what());
  }
}

}  // namespace lf::cli
