// The overwrite rules and the standing answer.

#include "transfer/overwrite.h"

#include <cstdint>
#include <string>

#include "host/host.h"
#include "script/script_model.h"
#include "transfer/copy_list.h"
#include "transfer/copy_observer.h"

namespace varno {

int EntryOverwriteRule(const ScriptModel& script, int entry) {
  const auto entries = script.FileEntries();
  if (entry < 0 || entry >= static_cast<int>(entries.size())) return 0;
  return FlagsOverwriteRule(script.PoolView(entries[entry].flags));
}

int KeepExistingFile(Host& host, const ScriptModel& script, const CopyState& state,
                     CopyObserver& observer, std::string_view destination, int entry) {
  // Only a file can be kept. Its existence is tested by name rather than by
  // opening it for writing, so that a read-only file is asked about too:
  // the copy replaces a file by renaming over it, which a read-only file
  // does not prevent.
  FileStatus3 existing;
  if (host.QueryPathInfo(destination, &existing) != HostError::kNone) return 0;
  if ((existing.attributes & kAttrDirectory) != 0) return 0;

  int keep = 0;
  const char* by = "the overwrite rule";
  switch (EntryOverwriteRule(script, entry)) {
    case 1:
      keep = 0;
      break;
    case 2:
      keep = 1;
      break;
    default:
      if (state.standingAnswer == StandingAnswer::kYesToAll) {
        keep = 0;
      } else if (state.standingAnswer == StandingAnswer::kNoToAll) {
        keep = 1;
        by = "the answer no to all";
      } else {
        keep = observer.Overwrite(destination) ? 0 : 1;
        by = "the answer to the overwrite question";
      }
      break;
  }
  if (keep) observer.FileKept(destination, existing.fileSize, by);
  // A length that cannot be read (0xFFFFFFFF beyond 32 bits) sends nothing.
  const std::uint32_t skipped = keep ? existing.fileSize : 0;
  if (skipped > 0 && skipped != 0xFFFFFFFFu) observer.BytesDone(skipped);
  return keep;
}

}  // namespace varno
