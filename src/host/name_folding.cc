#include "host/name_folding.h"

namespace varno {

std::string NameFolding::Key(std::string_view hostName) const {
  std::string key(hostName);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

}  // namespace varno
