#pragma once
// A file written beside its target and renamed over it only when complete, so that a transfer
// that fails leaves the target as it was. Unlike QSaveFile it does not wait for the disk
// (no fsync): a received file is as durable as any other file the system writes.
#include <string>

namespace lf::net {

class ReplacingFile {
 public:
  explicit ReplacingFile(std::string target) : target_(std::move(target)) {}
  ~ReplacingFile() { Cancel(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Each returns false on failure; Error() says why.
  bool Open();
  bool Write(const char* data, size_t size);
  // Writes out, takes the target's permissions (or the usual ones for a new file) and renames.
  bool Commit();
  // Removes the partial file; the target is untouched.
  void Cancel();
  const std::string& Error() const { return error_; }

 private:
  bool Flush();
  bool Fail(const std::string& what);

  std::string target_;
  std::string temp_;
  std::string buffer_;
  std::string error_;
  int fd_ = -1;
};

}  // namespace lf::net
