#include "setup/setup_expand.h"

#include "codec/compressed_format.h"
#include "setup/setup_resource.h"

namespace varno::setup {

int IsFileCompressed(SetupFile& file) {
  if (!file.Seek(0)) return 0;
  unsigned char start[kCompressedHeaderSize];
  // The length test comes first, so a file shorter than the header never has the unfilled rest of
  // the buffer compared.
  if (file.Read(start, sizeof start) == static_cast<long>(sizeof start) &&
      StartsWithSignature(start, sizeof start)) {
    return 1;
  }
  file.Seek(0);
  return 0;
}

ExpansionOutcome RunExpansion(SetupFile& source, SetupFile& destination, void* workArea) {
  return ExpandStream(source, destination, workArea);
}

ExpansionFailure FailureOf(const ExpansionOutcome& outcome, const SetupFile& destination) {
  if (outcome.writeFailed) {
    return destination.DiskFull() ? ExpansionFailure::kDiskFull : ExpansionFailure::kWriteFailed;
  }
  if (outcome.readFailed) return ExpansionFailure::kUnreadable;
  if (outcome.result != ExplodeResult::kComplete) return ExpansionFailure::kCorrupt;
  return ExpansionFailure::kNone;
}

std::array<int, 3> MessagesFor(ExpansionFailure failure) {
  switch (failure) {
    case ExpansionFailure::kNone:
      return {0, 0, 0};
    case ExpansionFailure::kNoWorkArea:
      return {IDS_NO_WORK_AREA, IDS_COPY_FAILED, 0};
    case ExpansionFailure::kCorrupt:
      return {IDS_CORRUPTED, IDS_COPY_FAILED, 0};
    case ExpansionFailure::kDiskFull:
      return {IDS_DISK_FULL, 0, 0};
    case ExpansionFailure::kUnreadable:
    case ExpansionFailure::kWriteFailed:
      break;
  }
  return {IDS_COPY_FAILED, 0, 0};
}

}  // namespace varno::setup
