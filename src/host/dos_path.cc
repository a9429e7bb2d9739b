/*
 * Cuts a path string into an optional drive, a rooted flag and its names, then folds such names
 * onto a starting directory. SplitSystemPath hands out views into the caller's text, which must
 * outlive the SplitPath; AppendNames makes the owned copies and is where "." and ".." are
 * resolved.
 */
#include "host/dos_path.h"

namespace varno {

void ConfineToDrives(std::string& text) {
  if (IsHostPath(text)) text[0] = '\\';
}

void ConfineToDrives(char* text) {
  if (text[0] == '/') text[0] = '\\';
}

int DriveNumber(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
  return 0;
}

bool SplitSystemPath(std::string_view path, SplitPath* out) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  SplitPath result;
  if (IsHostPath(path)) {
    result.hostPath = true;
  } else if (path.size() >= 2 && path[1] == ':') {
    // The prefix alone does not root a path: "c:SUB\X" gives drive 3, rooted false and the names
    // SUB and X, while "c:\SUB" is rooted.
    result.drive = DriveNumber(path[0]);
    if (result.drive == 0) return false;
    path.remove_prefix(2);
  }
  result.rooted = !path.empty() && IsPathSeparator(path[0]);
  result.names.reserve(8);
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    // Leading, doubled and trailing separators give empty pieces, which are dropped here.
    if (end > start) result.names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  *out = std::move(result);
  return true;
}

void AppendNames(std::vector<std::string>& base, const std::vector<std::string_view>& names) {
  base.reserve(base.size() + names.size());
  for (std::string_view name : names) {
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!base.empty()) base.pop_back();
      continue;
    }
    base.emplace_back(name);
  }
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined.push_back('\\');
    joined += name;
  }
  return joined;
}

}  // namespace varno
