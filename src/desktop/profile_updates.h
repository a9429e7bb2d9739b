// Profile updates: the [ini] entries written after a completed copy.

#ifndef VARNO_DESKTOP_PROFILE_UPDATES_H_
#define VARNO_DESKTOP_PROFILE_UPDATES_H_

namespace varno {

struct Session;

// Writes every profile entry of the script; its result is not used by the
// install sequence.
int ApplyProfileUpdates(Session& session);

}  // namespace varno

#endif  // VARNO_DESKTOP_PROFILE_UPDATES_H_
