/*
 * Finds a standard floppy format by its exact size.
 */
#include "images/fat_format.h"

namespace varno {
namespace fat {

const FloppyFormat* FindFloppyFormat(int sizeKiB) {
  for (const FloppyFormat& format : kFloppyFormats) {
    // Points into the constant table, so callers must not free it.
    if (format.sizeKiB == sizeKiB) return &format;
  }
  return nullptr;
}

}  // namespace fat
}  // namespace varno
