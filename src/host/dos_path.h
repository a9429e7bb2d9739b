// The system's path strings taken apart, without touching any file system:
// which drive a path lies on, whether it is a host path, and the names below
// the drive root after "." and ".." are resolved. ".." at a root stays at
// the root, so a path can never leave its drive.

#ifndef VARNO_HOST_DOS_PATH_H_
#define VARNO_HOST_DOS_PATH_H_

#include <string>
#include <string_view>
#include <vector>

namespace varno {

// Whether a character parts the names of a system path: '\' or '/'.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// Whether a path is a host path: it begins with '/'.
inline bool IsHostPath(std::string_view path) { return !path.empty() && path[0] == '/'; }

// Makes a text that comes from the installation script safe to use as a
// path: a leading '/' becomes '\' (the root of the current drive), so that
// a script can never name a host path. Everything else stays.
void ConfineToDrives(std::string& text);
void ConfineToDrives(char* text);  // zero-terminated, changed in place

// The drive number of a drive letter in either case (A = 1 ... Z = 26), 0
// for any other character.
int DriveNumber(char letter);
inline char DriveLetter(int drive) { return static_cast<char>('A' + drive - 1); }

struct ResolvedPath {
  bool hostPath = false;  // names below the host's root directory
  int drive = 0;          // 1..26 for a drive path
  std::vector<std::string> names;  // below the root, in order
};

// Resolves `path` against the current drive and that drive's current
// directory (`currentDirectory(drive)` gives its names). Returns false for
// an empty path or a drive prefix that is not a letter.
template <typename CurrentDirectoryFn>
bool ResolvePath(std::string_view path, int currentDrive, CurrentDirectoryFn currentDirectory,
                 ResolvedPath* out);

// The parts of ResolvePath that do not need the current directory.
struct SplitPath {
  bool hostPath = false;
  int drive = 0;       // 0: the current drive
  bool rooted = false; // begins at the root (of the drive or the host)
  std::vector<std::string_view> names;  // may hold "." and ".."
};
bool SplitSystemPath(std::string_view path, SplitPath* out);

// Appends `names` to `base`, dropping "." and empty names and letting ".."
// remove the last name (none at the root).
void AppendNames(std::vector<std::string>& base, const std::vector<std::string_view>& names);

// The names joined with '\' ("DIR\SUB"; empty for none).
std::string JoinNames(const std::vector<std::string>& names);

template <typename CurrentDirectoryFn>
bool ResolvePath(std::string_view path, int currentDrive, CurrentDirectoryFn currentDirectory,
                 ResolvedPath* out) {
  SplitPath split;
  if (!SplitSystemPath(path, &split)) return false;
  ResolvedPath result;
  result.hostPath = split.hostPath;
  if (!split.hostPath) {
    result.drive = split.drive != 0 ? split.drive : currentDrive;
    if (!split.rooted) result.names = currentDirectory(result.drive);
  }
  AppendNames(result.names, split.names);
  *out = std::move(result);
  return true;
}

}  // namespace varno

#endif  // VARNO_HOST_DOS_PATH_H_
