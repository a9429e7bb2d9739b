// The program icon reader on arbitrary bytes: it must stay inside them
// (ASan, UBSan), and what it gives must be an ICO directory whose images lie
// inside it and that is no larger than the file and its directory, before
// the ICO reader takes it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "stores/ico_to_png.h"
#include "stores/program_icon.h"

namespace {

std::uint32_t Le(const std::string& s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view program(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> ico = varno::ProgramIconAsIco(program);
  if (!ico) return 0;
  if (ico->size() < 6 || Le(*ico, 0, 4) != 0x10000) std::abort();
  const std::uint32_t count = Le(*ico, 4, 2);
  if (count == 0 || count > 64 || ico->size() > size + 6 + 16 * 64) std::abort();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    if (entry + 16 > ico->size()) std::abort();
    const std::uint64_t bytes = Le(*ico, entry + 8, 4), offset = Le(*ico, entry + 12, 4);
    if (offset + bytes > ico->size()) std::abort();
  }
  varno::IcoToPng(*ico);
  return 0;
}
