#pragma once
// Opening a file that the loopback server sends from one of its folders.
#include <cstdint>
#include <string>

namespace lf::player {

// An open regular file below a served folder; closes itself.
class ServedFile {
 public:
  ServedFile() = default;
  ServedFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ServedFile(ServedFile&& other) noexcept;
  ServedFile& operator=(ServedFile&& other) noexcept;
  ServedFile(const ServedFile&) = delete;
  ServedFile& operator=(const ServedFile&) = delete;
  ~ServedFile();

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  uint64_t size() const { return size_; }
  // Hands the descriptor over; the caller closes it.
  int Release();

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

struct ServedFileResult {
  ServedFile file;
  int status = 404;  // 200 with an open file, else 403 or 404
};

// Opens `relative` (already checked segment by segment) below `root`. The real path,
// with every link resolved, must stay inside the real path of `root` (403 otherwise);
// only regular files are served (403 for folders, devices and pipes); missing is 404.
// Never blocks on a pipe.
ServedFileResult OpenServedFile(const std::string& root, const std::string& relative);

}  // namespace lf::player
