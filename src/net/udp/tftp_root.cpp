/*
 * Maps a client's file name to a path inside the served folder. The name is checked first by its
 * text, then by where it resolves against the canonical root.
 */
#include "net/udp/tftp_root.h"

#include <algorithm>

namespace lf::net::udp {
namespace fs = std::filesystem;

namespace {

bool NameIsPlainRelative(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  // Compares whole components, so "a/../b" is refused even though it would stay inside root.
  for (const fs::path& part : fs::path(name))
    if (part == "..") return false;
  return true;
}

bool IsInside(const fs::path& root, const fs::path& candidate) {
  // Root must match the candidate's leading components, and the candidate must have more, so root
  // itself counts as outside.
  auto [rootEnd, candidateAt] = std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
  return rootEnd == root.end() && candidateAt != candidate.end();
}

}  // namespace

std::optional<fs::path> ConfineToRoot(const fs::path& root, std::string_view requested) {
  if (!NameIsPlainRelative(requested)) return std::nullopt;
  std::error_code ec;
  const fs::path canonicalRoot = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  // weakly_canonical resolves links in the part that exists, catching a link that leads out of
  // root. The file itself need not exist yet, as for an upload.
  const fs::path resolved = fs::weakly_canonical(canonicalRoot / fs::path(requested), ec);
  if (ec || !IsInside(canonicalRoot, resolved)) return std::nullopt;
  return resolved;
}

}  // namespace lf::net::udp
