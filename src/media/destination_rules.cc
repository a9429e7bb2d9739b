#include "media/destination_rules.h"

#include <cctype>

#include "script/script_model.h"

namespace varno {

bool IsDriveRoot(std::string_view path) {
  return path.size() == 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
         path[1] == ':' && path[2] == '\\';
}

int NormalizeDestination(std::string& text, DriveFacts& drives) {
  std::size_t first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
  if (text.size() < 2 || text[1] != ':') return 0;
  unsigned char letter = static_cast<unsigned char>(text[0]);
  if (!std::isalpha(letter)) return 0;
  char drive = static_cast<char>(std::toupper(letter));
  if (!drives.DriveExists(drive)) return 0;
  bool blanksAllowed = drives.AllowsBlanks(drive);
  // No name holds a control character; a character the code page lacks
  // arrives from the dialog as one (SUB).
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return 0;
  }

  std::size_t last = text.find_last_not_of(' ');
  text.erase(last + 1);
  if (!blanksAllowed && text.find(' ') != std::string::npos) return 0;
  if (IsDriveRoot(text)) return 1;

  std::size_t length = text.size();
  if (text.back() == '\\') text.pop_back();
  // The script model keeps room for a destination of this length, so a
  // destination that is accepted is never lost to a full string pool.
  if (text.size() > static_cast<std::size_t>(kDestinationSlotLength)) return 0;
  return length >= 4 && text[0] >= 'A' && text[0] <= 'Z' && text[1] == ':' && text[2] == '\\'
             ? 1
             : 0;
}

}  // namespace varno
