// The space texts of the components dialog have the form label, colon,
// space, number, "K" ("Disk Space Needed: 0K"); this rewrites the number.

#ifndef VARNO_COMPONENTS_KILOBYTE_FIELD_H_
#define VARNO_COMPONENTS_KILOBYTE_FIELD_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace varno {

// `text` (at most 255 characters taken) with the number between the last
// space before its final 'K' and that 'K' replaced by `kilobytes`.
std::string ReplaceKilobytes(std::string_view text, std::int64_t kilobytes);

// Kilobytes of 1024 bytes, truncated toward zero (also when negative).
inline std::int64_t ToKilobytes(std::int64_t bytes) { return bytes / 1024; }

}  // namespace varno

#endif  // VARNO_COMPONENTS_KILOBYTE_FIELD_H_
