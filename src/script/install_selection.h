// InstallSelection: the record that the components, copy and desktop-object
// phases hand on to each other. Its lists are fixed tables of indexes of
// the script's file entries, ended by the first -1; it lives beside the
// script so that every phase, the copy engine among them, can read it.

#ifndef VARNO_SCRIPT_INSTALL_SELECTION_H_
#define VARNO_SCRIPT_INSTALL_SELECTION_H_

#include <array>
#include <cstdint>

namespace varno {

constexpr int kMaxComponents = 801;

struct InstallSelection {
  // Components phase: free bytes on the destination drive (signed). 64
  // bits, so that drives of 2 GiB and more show their true figures.
  std::int64_t availableBytes = 0;
  // Copy phase: bytes copied so far, for the progress bar.
  std::int64_t copiedBytes = 0;
  // Components phase: bytes needed by the required and selected entries.
  // Copy phase: bytes to copy, from the sizes of every entry of the copy
  // list (at least 1).
  std::int64_t neededBytes = 0;
  std::array<std::int16_t, kMaxComponents> componentList{};
  std::array<std::int16_t, kMaxComponents> offeredSizesK{};
  std::array<std::int16_t, kMaxComponents> chosen{};
  std::int16_t nextPosition = -1;
  std::int16_t entryCount = -1;
};

}  // namespace varno

#endif  // VARNO_SCRIPT_INSTALL_SELECTION_H_
