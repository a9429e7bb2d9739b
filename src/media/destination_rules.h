// The rules a destination directory text must meet before anything is
// created: a drive letter the system has, a colon and a backslash, no
// blank unless the drive's file system allows blanks in names, and no more
// characters than the script model keeps room for.

#ifndef VARNO_MEDIA_DESTINATION_RULES_H_
#define VARNO_MEDIA_DESTINATION_RULES_H_

#include <string>
#include <string_view>

namespace varno {

// What the rules need to know about the drives.
class DriveFacts {
 public:
  virtual ~DriveFacts() = default;
  // Whether drive `letter` (upper case) exists.
  virtual bool DriveExists(char letter) = 0;
  // Whether its file system allows blanks inside names (HPFS does; FAT and
  // every other kind do not).
  virtual bool AllowsBlanks(char letter) = 0;
};

// 1 when `text` is an acceptable destination, with `text` then in normal
// form (no blanks at either end, no trailing backslash but on a drive
// root) and at most kDestinationSlotLength (255) characters long; 0
// otherwise.
int NormalizeDestination(std::string& text, DriveFacts& drives);

// A drive root: exactly letter, colon, backslash.
bool IsDriveRoot(std::string_view path);

}  // namespace varno

#endif  // VARNO_MEDIA_DESTINATION_RULES_H_
