// Desktop objects: the question whether to create them (dialog 300) and
// their creation at the end of the run.

#ifndef VARNO_DESKTOP_WORKPLACE_H_
#define VARNO_DESKTOP_WORKPLACE_H_

#include "shell/install_selection.h"

namespace varno {

struct Session;

// Runs dialog 300 with `selection`. Returns 1 on Yes (the record is then
// handed to session.workplaceRequest), 0 on No.
int RunWorkplacePhase(Session& session, InstallSelection& selection);

// Creates the folder and program objects of every [progman] group.
int CreateWorkplaceObjects(Session& session, InstallSelection& selection);

}  // namespace varno

#endif  // VARNO_DESKTOP_WORKPLACE_H_
