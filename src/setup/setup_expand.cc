#include "setup/setup_expand.h"

#include <cstring>

#include "codec/explode.h"

namespace varno::setup {

int IsFileCompressed(SetupFile& file) {
  if (!file.Seek(0)) return 0;
  unsigned char start[sizeof Header];
  if (file.Read(start, sizeof start) == static_cast<long>(sizeof start) &&
      std::memcmp(start, Header, sizeof Header) == 0) {
    return 1;
  }
  file.Seek(0);
  return 0;
}

std::uint16_t READBUF(unsigned char* buffer, std::uint16_t& count, void* context) {
  auto& expansion = *static_cast<ExpansionContext*>(context);
  if (expansion.failed) return 0;
  long n = expansion.fh1->Read(buffer, count);
  if (n < 0 || n > count) {
    expansion.failed = true;
    return 0;
  }
  return static_cast<std::uint16_t>(n);
}

void WRITEBUF(const unsigned char* buffer, std::uint16_t& count, void* context) {
  auto& expansion = *static_cast<ExpansionContext*>(context);
  if (expansion.failed) return;
  if (expansion.fh2->Write(buffer, count) != static_cast<long>(count)) expansion.failed = true;
}

bool RunExpansion(ExpansionContext& context, void* work_area) {
  context.failed = false;
  ExplodeResult result = explode(READBUF, WRITEBUF, work_area, &context);
  return result == ExplodeResult::kComplete && !context.failed;
}

}  // namespace varno::setup
