// Dialog 800: the copy phase.

#include "transfer/copy_phase.h"

namespace varno {

int RunCopyPhase(Session&, InstallSelection&) { return 0; }

}  // namespace varno
