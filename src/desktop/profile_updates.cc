// Profile updates.

#include "desktop/profile_updates.h"

namespace varno {

int ApplyProfileUpdates(Session&) { return 0; }

}  // namespace varno
