// Opening a name below a directory without ever leaving it: the kernel
// resolves the whole relative path beneath the directory (openat2 with
// RESOLVE_BENEATH), so "..", absolute links and links that climb out fail
// instead of leading elsewhere. Where the kernel has no openat2, the path is
// walked one name at a time with O_NOFOLLOW, which refuses every link.
//
// The host layer opens everything on a drive this way, relative to the
// drive's root; names from scripts and disks can then never reach a file
// outside the drive, whatever links the drive holds.

#ifndef VARNO_HOST_OPEN_BENEATH_H_
#define VARNO_HOST_OPEN_BENEATH_H_

#include <string_view>

namespace varno {

// Opens `relative` ('/'-separated, no leading '/') below the directory
// `root` with open(2)'s `flags` and `mode`. Returns the descriptor, or -1
// with errno set: EXDEV or ELOOP when the path would leave `root` (or, on
// the walk, meets a link), the usual values otherwise. An empty `relative`
// opens `root` itself again. O_CLOEXEC is always added.
int OpenBeneath(int root, std::string_view relative, int flags, unsigned mode = 0);

// The same, but no link is followed at any level below `root`, even one
// that stays below it (ELOOP or EXDEV): for the user's own folders, where
// a link at any level may be someone's way elsewhere.
int OpenBeneathWithoutLinks(int root, std::string_view relative, int flags, unsigned mode = 0);

// Whether the failure errno of OpenBeneath means "this would leave the
// directory": such a name is treated as missing.
bool LeavesTheDirectory(int error);

}  // namespace varno

#endif  // VARNO_HOST_OPEN_BENEATH_H_
