#include "setup/setup_expand.h"

#include "codec/compressed_format.h"

namespace varno::setup {

int IsFileCompressed(SetupFile& file) {
  if (!file.Seek(0)) return 0;
  unsigned char start[kCompressedHeaderSize];
  if (file.Read(start, sizeof start) == static_cast<long>(sizeof start) &&
      StartsWithSignature(start, sizeof start)) {
    return 1;
  }
  file.Seek(0);
  return 0;
}

ExpansionOutcome RunExpansion(SetupFile& source, SetupFile& destination, void* work_area) {
  return ExpandStream(source, destination, work_area);
}

}  // namespace varno::setup
