/*
 * Rebuilds a label's text around a new number, dropping whatever followed its final K.
 */
#include "components/kilobyte_field.h"

namespace varno {

std::string ReplaceKilobytes(std::string_view text, std::int64_t kilobytes) {
  text = text.substr(0, 255);
  std::size_t k = text.rfind('K');
  if (k == std::string_view::npos) k = text.size();
  // With K at position 0, k - 1 would wrap around.
  std::size_t space = k == 0 ? std::string_view::npos : text.rfind(' ', k - 1);
  std::size_t start = space == std::string_view::npos ? 0 : space + 1;
  std::string out(text.substr(0, start));
  out += std::to_string(kilobytes);
  out += 'K';
  return out;
}

}  // namespace varno
