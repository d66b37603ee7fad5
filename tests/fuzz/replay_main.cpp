// Runs a fuzz target over saved inputs without libFuzzer, so that any compiler can replay a
// corpus (CTest does, in the sanitizer build). Every file named, and every file inside a folder
// named, is one input; the empty input runs first, as libFuzzer runs it. Each input is copied
// into a buffer of exactly its size, so that a read past its end reaches AddressSanitizer's
// guard bytes. A fault stops the program (the sanitizer or the target's trap says which input).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

void Usage(const char* program, FILE* out) {
  std::fprintf(out,
               "Usage: %s [--quiet] FILE_OR_FOLDER...\n"
               "Runs this fuzz target once over every input: each file given, and each file inside a\n"
               "folder given (its subfolders too, in name order). Exits 0 when every input ran;\n"
               "a fault ends the program with the sanitizer's report. Exit 2: bad arguments, an\n"
               "input that cannot be read, or no input at all.\n",
               program);
}

// The inputs a path stands for, in a stable order; false when the path cannot be read.
bool CollectInputs(const fs::path& path, std::vector<fs::path>& inputs) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    inputs.push_back(path);
    return true;
  }
  if (!fs::is_directory(path, ec)) return false;
  std::vector<fs::path> found;
  for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec)) found.push_back(it->path());
  }
  if (ec) return false;
  std::sort(found.begin(), found.end());
  inputs.insert(inputs.end(), found.begin(), found.end());
  return true;
}

bool ReadInput(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void RunOne(const std::string& bytes) {
  // Exactly the input's size on the heap: one byte more is already outside the allocation.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false;
  std::vector<fs::path> inputs;
  bool named = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(argv[0], stdout);
      return 0;
    }
    if (arg == "--quiet") {
      quiet = true;
      continue;
    }
    if (arg.rfind("-", 0) == 0) {
      std::fprintf(stderr, "%s: unknown option %s\n", argv[0], arg.c_str());
      Usage(argv[0], stderr);
      return 2;
    }
    named = true;
    if (!CollectInputs(arg, inputs)) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], arg.c_str());
      return 2;
    }
  }
  if (!named) {
    Usage(argv[0], stderr);
    return 2;
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "%s: no inputs: the corpus is empty\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

  const auto start = std::chrono::steady_clock::now();
  RunOne(std::string());
  std::string bytes;
  size_t total = 0;
  for (const fs::path& input : inputs) {
    if (!ReadInput(input, bytes)) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], input.c_str());
      return 2;
    }
    if (!quiet) std::fprintf(stderr, "running %s (%zu bytes)\n", input.c_str(), bytes.size());
    RunOne(bytes);
    total += bytes.size();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %zu inputs (%zu bytes) ran in %.2f s\n", fs::path(argv[0]).filename().c_str(), inputs.size(), total,
              seconds);
  return 0;
}
