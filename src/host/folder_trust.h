// Whether a folder's place is beyond other users' reach: whoever may change
// a directory on the way to it, or made a link on the way, can put a folder
// or a link of their own at the next name. Root whose HOME is still a
// user's (as sudo -E leaves it), or whose record names a drive folder in
// /tmp that a cleaner removed, would then write and remove where that user
// chose.

#ifndef VARNO_HOST_FOLDER_TRUST_H_
#define VARNO_HOST_FOLDER_TRUST_H_

#include <string>

namespace varno {

// True when another user than root could have put what stands at `folder`
// (an absolute host path) there, or could swap something in: a directory
// on its way, as given, is theirs or writable by them and not sticky (as
// /tmp is), a link on its way is theirs, or a directory the kernel reached,
// from `fd` (the folder opened) up to /, is theirs or writable by them.
bool OthersCouldRedirect(const std::string& folder, int fd);

// The same for a folder not opened yet; false when it is no directory that
// can be opened (whoever asks says that in its own words).
bool OthersCouldRedirect(const std::string& folder);

}  // namespace varno

#endif  // VARNO_HOST_FOLDER_TRUST_H_
