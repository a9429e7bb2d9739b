// The ids of the installer's strings that its code names; their texts are
// in string_table.cc. Response files and varno-response(5) name message
// boxes by these numbers, so none is ever renumbered.

#ifndef VARNO_RESOURCES_STRING_IDS_H_
#define VARNO_RESOURCES_STRING_IDS_H_

#include <cstdint>

namespace varno {

inline constexpr std::uint16_t kStringInstallation = 1;       // the caption of most boxes
inline constexpr std::uint16_t kStringComplete = 12;          // "Installation Complete!"
inline constexpr std::uint16_t kStringInterrupt = 13;         // "Install interrupt"
inline constexpr std::uint16_t kStringExitNeutral = 18;       // exit? without the product's name
inline constexpr std::uint16_t kStringSubdirectory = 19;      // cannot create the sub-directory '%'
inline constexpr std::uint16_t kStringParentDirectory = 21;   // cannot create the parent '%'
inline constexpr std::uint16_t kStringInvalidName = 22;       // not a valid directory name
inline constexpr std::uint16_t kStringCopyError = 24;         // a file could not be copied
inline constexpr std::uint16_t kStringLowSpace = 28;          // the files exceed the free space
inline constexpr std::uint16_t kStringExplainWhere = 30;      // the destination dialog's text
inline constexpr std::uint16_t kStringExplainChange = 31;     // ... and how to change it
inline constexpr std::uint16_t kStringNoAccess = 36;          // '%' needs read and write access
inline constexpr std::uint16_t kStringTitle = 50;             // "%s Installation"
inline constexpr std::uint16_t kStringBadScript = 51;         // "Bad INF file"
inline constexpr std::uint16_t kStringNotFound = 53;          // "'%' not found"
inline constexpr std::uint16_t kStringCannotWriteProfile = 55;
inline constexpr std::uint16_t kStringVerifyDisk = 60;        // is the disk in the drive?
inline constexpr std::uint16_t kStringExitNamed = 118;        // exit? with the product's name
inline constexpr std::uint16_t kStringRemovalCaption = 900;   // "Uninstall"
inline constexpr std::uint16_t kStringRemovalQuestion = 901;  // remove the product from ...?
inline constexpr std::uint16_t kStringRemoved = 902;          // the product was removed
inline constexpr std::uint16_t kStringRemovedButKept = 903;   // ... but for what is listed
inline constexpr std::uint16_t kStringStopRemoval = 904;      // stop removing the product?
inline constexpr std::uint16_t kStringRemovalStopped = 905;   // stopped; what was not taken away
inline constexpr std::uint16_t kStringErrorCaption = 1000;    // "Error !"
inline constexpr std::uint16_t kStringWarningCaption = 1001;  // "Warning !"
inline constexpr std::uint16_t kStringCannotOpenFile = 3004;
inline constexpr std::uint16_t kStringNoMemory = 3007;        // no memory to expand a file
inline constexpr std::uint16_t kStringCorrupted = 3008;       // a compressed file is damaged
inline constexpr std::uint16_t kStringReadError = 4000;       // a read from the disk failed

}  // namespace varno

#endif  // VARNO_RESOURCES_STRING_IDS_H_
