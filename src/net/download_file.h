#pragma once
// The local file of a download. The bytes go to a temporary file beside the target, which
// replaces the target only when the download is complete, so a transfer cut short never
// replaces a complete older file. A resumed download appends to the target itself.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace lf::net {

class DownloadFile {
 public:
  // `path` is native. Throws std::runtime_error when the file cannot be created.
  static std::unique_ptr<DownloadFile> Create(const std::string& path);
  // Appends to the existing file at `path`.
  static std::unique_ptr<DownloadFile> Append(const std::string& path);
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  bool Write(std::string_view data);
  // Bytes written by this download (an appended file's older bytes not counted).
  long long Written() const { return written_; }
  // Puts the file in place. False (and the temporary file removed) when that fails.
  bool Commit();
  // Drops the temporary file; an appended file keeps what it received.
  void Discard();

 private:
  DownloadFile(std::string target, std::string temporary, FILE* file);

  std::string target_, temporary_;  // temporary_ empty when appending
  FILE* file_ = nullptr;
  long long written_ = 0;
  bool failed_ = false;
  bool done_ = false;
};

// The size of the file at `path` in bytes, or -1 when there is no such regular file.
long long ExistingFileSize(const std::string& path);

}  // namespace lf::net
