/*
 * Reads and checks the files given to the tool through POSIX calls, turning each failure into one
 * of the messages the header shows. ReadInputFile reads in 64 KiB chunks and retries reads that a
 * signal interrupted, while CanReadFile only opens and closes the file. KindOfFile and
 * HasMovieSignature look only at the leading bytes, and NotAMovie combines them into a single
 * message for a file that is not a movie.
 */
#include "lumenforge/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lf::cli {

bool ReadInputFile(const std::string& path, std::string& bytes, std::string& error,
                   const std::function<void(uint64_t done, uint64_t total)>& progress) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    // When fstat itself fails, info stays zeroed, so S_ISDIR is false and the errno message is
    // chosen.
    error =
        S_ISDIR(info.st_mode) ? path + " is a folder, not a file" : "cannot read " + path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  bytes.clear();
  // Only a regular file's size means anything here; pipes and devices grow the string as they are
  // read and get no progress reports.
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(n));
    if (progress && S_ISREG(info.st_mode)) progress(bytes.size(), static_cast<uint64_t>(info.st_size));
  }
  ::close(fd);
  return true;
}

bool CanReadFile(const std::string& path, std::string& error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    error = path + " is a folder, not a file";
    return false;
  }
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

std::string KindOfFile(std::string_view bytes) {
  struct Signature {
    std::string_view start;
    const char* kind;
  };
  static constexpr Signature kSignatures[] = {
      {"\x89PNG", "a PNG picture"},
      {"\xFF\xD8\xFF", "a JPEG picture"},
      {"GIF8", "a GIF picture"},
      {"FLV\x01", "a Flash video (FLV)"},
      {"\x7F"
       "ELF",
       "a Linux program"},
      {"MZ", "a Windows program"},
      {"PK\x03\x04", "a ZIP archive"},
      {"\x1F\x8B", "a gzip archive"},
      {"%PDF", "a PDF document"},
      {"<!DOCTYPE html", "a web page"},
      {"<html", "a web page"},
  };
  if (bytes.empty()) return "is empty";
  // The first signature that is a prefix of the bytes wins; input shorter than a signature just
  // fails to match, because substr clamps.
  for (const Signature& s : kSignatures) {
    if (bytes.substr(0, s.start.size()) == s.start) return std::string("is ") + s.kind;
  }
  return "";
}

bool HasMovieSignature(std::string_view bytes) {
  return bytes.size() >= 3 && (bytes[0] == 'F' || bytes[0] == 'C' || bytes[0] == 'Z') && bytes.substr(1, 2) == "WS";
}

std::string NotAMovie(const std::string& path, std::string_view bytes) {
  const std::string kind = KindOfFile(bytes);
  // Checked ahead of kind, which would read "is empty", so that the message can give the byte
  // count.
  if (bytes.empty()) return path + " is empty (0 bytes), not a SWF movie";
  if (!kind.empty()) return path + " " + kind + ", not a SWF movie";
  // A file that starts like a movie but still reached here is reported with its size: 5 bytes
  // starting with CWS give "m.swf is too short to be a SWF movie (5 bytes)".
  if (HasMovieSignature(bytes))
    return path + " is too short to be a SWF movie (" + std::to_string(bytes.size()) + " bytes)";
  return path + " is not a SWF movie (no FWS, CWS or ZWS signature)";
}

}  // namespace lf::cli
