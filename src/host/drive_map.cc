/*
 * Keeps a table of 26 drive entries, indexed by drive number minus one, and fills it from the
 * environment or from --drive values. A directory and an image share the same path field, told
 * apart by a flag. ApplyDriveOption checks the value in full before it touches the map, so a
 * refused option leaves the earlier mapping in place.
 */
#include "host/drive_map.h"

#include <sys/stat.h>

#include <cstdlib>

#include "host/dos_path.h"
#include "host/image_drive.h"

namespace varno {

DriveMap DriveMap::WithDefaultDriveC() {
  DriveMap map;
  std::string directory = DefaultDriveCDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  // With no absolute directory to be had from the environment, C: stays unmapped.
  if (!directory.empty()) map.Set(3, std::move(directory), /*createWhenNeeded=*/true);
  return map;
}

void DriveMap::Set(int drive, std::string hostDirectory, bool createWhenNeeded) {
  if (drive < 1 || drive > 26) return;
  // A trailing '/' would double up when names are appended; "/" stays.
  while (hostDirectory.size() > 1 && hostDirectory.back() == '/') hostDirectory.pop_back();
  // The whole entry is replaced, so a drive that was an image before loses its image flag.
  entries_[drive - 1] = Entry{std::move(hostDirectory), true, createWhenNeeded};
}

void DriveMap::SetImage(int drive, std::string hostImage) {
  if (drive < 1 || drive > 26) return;
  entries_[drive - 1] = Entry{std::move(hostImage), true, false, true};
}

bool DriveMap::IsImage(int drive) const {
  return drive >= 1 && drive <= 26 && entries_[drive - 1].mapped && entries_[drive - 1].image;
}

void DriveMap::Remove(int drive) {
  if (drive >= 1 && drive <= 26) entries_[drive - 1] = Entry{};
}

// For an image drive this is the path of the image file, so callers need IsImage to tell the two
// apart. The pointer leads into the map's own entry and sees later changes to that drive.
const std::string* DriveMap::Find(int drive) const {
  if (drive < 1 || drive > 26 || !entries_[drive - 1].mapped) return nullptr;
  return &entries_[drive - 1].directory;
}

bool DriveMap::CreateWhenNeeded(int drive) const {
  return drive >= 1 && drive <= 26 && entries_[drive - 1].mapped &&
         entries_[drive - 1].createWhenNeeded;
}

std::string DefaultDriveCDirectory(const char* xdgDataHome, const char* home) {
  std::string base;
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
    base = xdgDataHome;
  } else if (home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // A base of "/" would otherwise give "//varno/drive_c"; emptied, it gives "/varno/drive_c".
  if (base == "/") base.clear();
  return base + "/varno/drive_c";
}

namespace {

// Joins text only: "." and ".." stay in the result, and nothing is looked up on disk.
std::string Absolute(std::string_view directory, std::string_view workingDirectory) {
  if (!directory.empty() && directory[0] == '/') return std::string(directory);
  std::string result(workingDirectory);
  if (result.empty() || result.back() != '/') result.push_back('/');
  result.append(directory);
  return result;
}

}  // namespace

Problem ApplyDriveOption(std::string_view value, std::string_view workingDirectory, DriveMap& map) {
  // Three characters is the least that holds a letter, '=' and a directory, so "D=" is refused and
  // the substr below is never empty.
  if (value.size() < 3 || value[1] != '=') {
    return Problem::InvalidInput(
        "--drive wants LETTER=DIRECTORY, for example --drive D=/media/cdrom");
  }
  int drive = DriveNumber(value[0]);
  if (drive == 0) {
    return Problem::InvalidInput("--drive: '" + std::string(1, value[0]) +
                                 "' is not a drive letter");
  }
  std::string directory = Absolute(value.substr(2), workingDirectory);
  // A mistyped directory would otherwise show up much later as a disk that
  // never holds the files.
  struct stat st;
  // stat follows symbolic links, so a link to an image file counts as the image. A failed stat
  // falls through to the directory check, which reports it.
  if (stat(directory.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (!ImageDrive::LooksLikeImage(directory)) {
      return Problem::InvalidInput(
          "--drive " + std::string(value) + ": " + directory +
          " is neither a directory nor a disk image (FAT12/16 or ISO 9660)");
    }
    // A damaged image is said now, with its reader's reason, rather than as
    // a failed read of each file later.
    const NameFolding folding;
    // Opened only as a test: the reader goes away on return, and the map keeps just the path.
    std::unique_ptr<ImageDrive> opened;
    if (Problem problem = ImageDrive::Open(directory, folding, CodePage::Default(), &opened);
        !problem.ok()) {
      return Problem::InvalidInput("--drive " + std::string(value) + ": " + problem.message());
    }
    map.SetImage(drive, std::move(directory));
    return Problem();
  }
  if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Problem::NotFound("--drive " + std::string(value) + ": " + directory +
                             " is not a directory");
  }
  map.Set(drive, std::move(directory));
  return Problem();
}

std::string UserPathFromCommandLine(std::string_view text, std::string_view workingDirectory) {
  if (text.empty() || IsHostPath(text)) return std::string(text);
  // The letter check matters: "1:x" has no drive letter, so it is taken as a relative name.
  if (text.size() >= 2 && text[1] == ':' && DriveNumber(text[0]) != 0) return std::string(text);
  return Absolute(text, workingDirectory);
}

}  // namespace varno
