// The copy phase: dialog 800, which copies every required and chosen file
// entry while it shows its progress.

#ifndef VARNO_TRANSFER_COPY_PHASE_H_
#define VARNO_TRANSFER_COPY_PHASE_H_

#include "session/install_selection.h"

namespace varno {

struct Session;

// Runs dialog 800 with `selection`. Returns 1 when everything was copied,
// 0 otherwise.
int RunCopyPhase(Session& session, InstallSelection& selection);

}  // namespace varno

#endif  // VARNO_TRANSFER_COPY_PHASE_H_
