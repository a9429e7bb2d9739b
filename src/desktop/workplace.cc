// Dialog 300 and the desktop objects.

#include "desktop/workplace.h"

namespace varno {

int RunWorkplacePhase(Session&, InstallSelection&) { return 0; }

int CreateWorkplaceObjects(Session&, InstallSelection&) { return 0; }

}  // namespace varno
