/*
 * Maps the four Windows attributes onto a file's POSIX write bits and a user extended attribute
 * holding the letters A, H and S. ReadAttributes combines the write bits, the stored letters and a
 * leading dot in the name. ChangeAttributes replaces or trims the letters through StoreLetters and
 * moves the write bits through SetReadOnly, ordering the steps so the extended attribute is
 * written while the file is writable. The results of the xattr and chmod calls are not checked.
 */
#include "system/files/attributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <array>

namespace lf::system::files {

namespace {

// A file counts as read-only only when all three of these bits are clear.
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Looks at the last component after dropping trailing slashes: "/home/u/.cache/" is dotted, while
// ".", ".." and "/" are not.
bool NameIsDotted(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const size_t slash = path.rfind('/', end - 1);
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return start < end && path[start] == '.' && path.compare(start, end - start, ".") != 0 &&
         path.compare(start, end - start, "..") != 0;
}

void StoreLetters(const std::string& path, const std::string& letters) {
  if (letters.empty()) {
    // No letters removes the attribute rather than storing an empty value.
    removexattr(path.c_str(), kAttributesXattr);
  } else {
    setxattr(path.c_str(), kAttributesXattr, letters.data(), letters.size(), 0);
  }
}

void SetReadOnly(const std::string& path, const struct stat& info, bool readOnly) {
  const bool isReadOnly = (info.st_mode & kWriteBits) == 0;
  if (readOnly == isReadOnly) return;
  // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits that chmod
  // does not take.
  const mode_t mode = info.st_mode & 07777;
  // Clearing read-only restores the owner's write bit alone, not the group's or others'.
  chmod(path.c_str(), readOnly ? (mode & ~kWriteBits) : (mode | S_IWUSR));
}

}  // namespace

std::string StoredAttributeLetters(const std::string& nativePath) {
  // A stored value longer than 16 bytes makes getxattr fail and reads as no letters.
  std::array<char, 16> buffer{};
  const ssize_t n = getxattr(nativePath.c_str(), kAttributesXattr, buffer.data(), buffer.size());
  if (n <= 0) return "";
  return std::string(buffer.data(), static_cast<size_t>(n));
}

std::optional<FileAttributes> ReadAttributes(const std::string& nativePath) {
  struct stat info {};
  if (stat(nativePath.c_str(), &info) != 0) return std::nullopt;
  const std::string letters = StoredAttributeLetters(nativePath);
  const auto has = [&](char c) { return letters.find(c) != std::string::npos; };
  FileAttributes a;
  a.archive = has('A');
  // A name beginning with "." is hidden whatever the letters say.
  a.hidden = has('H') || NameIsDotted(nativePath);
  a.readOnly = (info.st_mode & kWriteBits) == 0;
  a.system = has('S');
  return a;
}

void ChangeAttributes(const std::string& nativePath, std::string_view change) {
  static constexpr std::string_view kCodes[] = {"+A", "+H", "+R", "+S", "-A", "-H", "-R", "-S"};
  // Only the eight exact codes act; "+a" or "+AH" do nothing.
  if (std::find(std::begin(kCodes), std::end(kCodes), change) == std::end(kCodes)) return;
  struct stat info {};
  if (stat(nativePath.c_str(), &info) != 0) return;
  const char letter = change[1];
  // Only a process that may write the file may change its user extended attributes, so the
  // letters change while the file is writable.
  if (change[0] == '+') {
    if (letter == 'R') {
      // Letters are cleared while the file may still be writable, and only then are its write bits
      // removed.
      StoreLetters(nativePath, "");
      SetReadOnly(nativePath, info, true);
    } else {
      // The file is made writable first so the letter can be stored; as a side effect read-only is
      // cleared, and the single letter replaces all others.
      SetReadOnly(nativePath, info, false);
      StoreLetters(nativePath, std::string(1, letter));
    }
    return;
  }
  // "-R" only adds the owner's write bit back; the letters stay.
  if (letter == 'R') return SetReadOnly(nativePath, info, false);
  std::string letters = StoredAttributeLetters(nativePath);
  // When the letter is not stored nothing is changed, so the mode is never touched.
  if (letters.find(letter) == std::string::npos) return;
  letters.erase(std::remove(letters.begin(), letters.end(), letter), letters.end());
  const bool readOnly = (info.st_mode & kWriteBits) == 0;
  // A read-only file is made writable just long enough to rewrite the letters, then its original
  // mode is put back.
  if (readOnly) chmod(nativePath.c_str(), (info.st_mode & 07777) | S_IWUSR);
  StoreLetters(nativePath, letters);
  if (readOnly) chmod(nativePath.c_str(), info.st_mode & 07777);
}

std::optional<uint64_t> FileSize(const std::string& nativePath) {
  struct stat info {};
  if (stat(nativePath.c_str(), &info) != 0) return std::nullopt;
  // stat follows links, so a link reports its target's size; a folder reports 0.
  return S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
}

}  // namespace lf::system::files
