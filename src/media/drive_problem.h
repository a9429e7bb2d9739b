// Opening a file on its drive: the drive is made the default drive first
// (C: before a floppy drive, so that the floppy can be changed), and a file
// that cannot be created is tried again for as long as the caller's
// question (the copy asks the Drive Problem dialog, dialog 500) says so.

#ifndef VARNO_MEDIA_DRIVE_PROBLEM_H_
#define VARNO_MEDIA_DRIVE_PROBLEM_H_

#include <functional>
#include <string_view>

#include "host/host.h"

namespace varno {

struct ExitQuestion;
struct UiContext;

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

// Shows dialog 500 for drive `letter` (0: the dialog's own text stays).
// Returns 1 for Try Again, 0 when the user confirmed leaving the
// installation (`exit`'s flag is then set; the copy state is not changed
// here).
int AskDriveProblem(const UiContext& context, const ExitQuestion& exit, char letter);

}  // namespace varno

#endif  // VARNO_MEDIA_DRIVE_PROBLEM_H_
