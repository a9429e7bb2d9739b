// The user's icon theme, where the desktop store puts the icons it makes:
// $XDG_DATA_HOME/icons/hicolor/<size>/apps/NAME.png, named in a launcher as
// Icon=NAME, so that the desktop finds them as it finds every program's and
// picks the size it needs. hicolor is the theme every other theme falls
// back on; its sizes are those of its index.theme.
//
// A file there carries no marker line as a desktop entry does, so the
// store writes the mark into the PNG itself, as a text chunk: the
// uninstallation takes back only files that carry it.

#ifndef VARNO_STORES_ICON_THEME_H_
#define VARNO_STORES_ICON_THEME_H_

#include <optional>
#include <string>
#include <string_view>

namespace varno {

// The folder of a PNG image below the data folder: "icons/hicolor/32x32/apps"
// for a 32 by 32 image, the theme's next larger size for one between its
// sizes (a 20 by 20 image goes to 22x22), the largest for a larger one.
// Nothing when the bytes are no PNG stream with a header.
std::optional<std::string> IconThemeFolder(std::string_view png);

// The PNG stream with a text chunk KEYWORD, TEXT right after its header
// chunk; nothing when it is no PNG stream, or KEYWORD or TEXT is not
// printable ASCII (KEYWORD: 1 to 79 characters).
std::optional<std::string> MarkedPng(std::string_view png, std::string_view keyword,
                                     std::string_view text);

}  // namespace varno

#endif  // VARNO_STORES_ICON_THEME_H_
