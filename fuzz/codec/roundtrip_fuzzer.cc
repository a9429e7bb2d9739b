// implode then explode gives back the input, for every literal coding and
// dictionary size.  The first byte picks the settings; the rest is the data.

#include <cstdlib>
#include <memory>

#include "codec/explode.h"
#include "codec/implode.h"
#include "codec_fuzz_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned coding = data[0] & 1;
  const unsigned dictionary = 1024u << ((data[0] >> 1) % 3);
  varno::fuzz::Pipe plain{data + 1, size - 1};
  plain.chunk = (data[0] >> 3) & 7;
  auto implode_work = std::make_unique<varno::ImplodeWorkArea>();
  if (varno::implode(varno::fuzz::Read, varno::fuzz::Write, implode_work.get(), &plain, coding,
                     dictionary) != varno::ImplodeResult::kComplete) {
    std::abort();
  }
  varno::fuzz::Pipe packed{plain.out.data(), plain.out.size()};
  auto explode_work = std::make_unique<varno::ExplodeWorkArea>();
  if (varno::explode(varno::fuzz::Read, varno::fuzz::Write, explode_work.get(), &packed) !=
      varno::ExplodeResult::kComplete) {
    std::abort();
  }
  if (packed.out.size() != size - 1 ||
      (size > 1 && std::memcmp(packed.out.data(), data + 1, size - 1) != 0)) {
    std::abort();
  }
  return 0;
}
