// Opening a file on its drive: the drive is made the default drive first
// (C: before a floppy drive, so that the floppy can be changed), and a file
// that cannot be created is tried again for as long as the caller's
// question (the copy asks the Drive Problem dialog, dialog 500) says so.

#ifndef VARNO_TRANSFER_DRIVE_OPEN_H_
#define VARNO_TRANSFER_DRIVE_OPEN_H_

#include <functional>
#include <string_view>

#include "host/host.h"

namespace varno {

// Makes the drive of `path` the default drive, as the disk changes need:
// the drive of `homeLocation` (C:) first when it is a floppy drive (A: or
// B:). A path without a drive letter (also a host path) changes nothing.
// The results are not checked.
void MakePathDriveDefault(Host& host, std::string_view homeLocation, std::string_view path);

// Opens `path` in `mode` and returns the handle, or -1, after making its
// drive the default one. kExisting and kReadOnly make one attempt;
// kCreateOrReplace asks `retryCreate` (with the path's drive letter in
// upper case, or 0) after each failure and tries again while it answers
// true.
int OpenFileOnDrive(Host& host, std::string_view homeLocation, std::string_view path, OpenMode mode,
                    const std::function<bool(char letter)>& retryCreate);

}  // namespace varno

#endif  // VARNO_TRANSFER_DRIVE_OPEN_H_
