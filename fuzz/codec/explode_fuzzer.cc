// The decoder on arbitrary bytes: it must end with one of its result codes
// and never touch memory outside its work area and buffers (ASan, UBSan).
// The input's length picks how the bytes are handed over, so refills at
// every boundary get exercised.

#include <cstdlib>
#include <memory>

#include "codec/explode.h"
#include "codec_fuzz_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varno::fuzz::Pipe pipe{data, size};
  pipe.chunk = size % 5 == 0 ? 0 : size % 5;
  auto work = std::make_unique<varno::ExplodeWorkArea>();
  const auto r = varno::explode(varno::fuzz::Read, varno::fuzz::Write, work.get(), &pipe);
  if (static_cast<unsigned>(r) > 4) std::abort();
  return 0;
}
