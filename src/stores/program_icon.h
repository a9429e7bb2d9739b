// The icon a Windows program carries in its own file, for its launcher. A
// program keeps its icons as resources: each image an RT_ICON resource, and
// an RT_GROUP_ICON resource that lists the images of one icon, which is the
// directory of an ICO file but for the images' places. The shell shows the
// program's first group icon. Programs of Windows 3.x are NE files (a
// resource table behind the NE header), later ones PE files (a resource
// tree in the section that the resource data directory names).
//
// The file comes from media others made: every offset, count and size in it
// is checked against the file before it is used, the resource tree is read
// to its three levels and no further, and the icon that comes out is no
// larger than the file it came from.

#ifndef VARNO_STORES_PROGRAM_ICON_H_
#define VARNO_STORES_PROGRAM_ICON_H_

#include <optional>
#include <string>
#include <string_view>

namespace varno {

// The program's first group icon as the bytes of an ICO file (for
// IcoToPng), or nothing when the bytes are no NE or PE program, or one with
// no icon, or when its icon resources are damaged.
std::optional<std::string> ProgramIconAsIco(std::string_view program);

}  // namespace varno

#endif  // VARNO_STORES_PROGRAM_ICON_H_
