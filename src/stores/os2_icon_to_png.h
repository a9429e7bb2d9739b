// Icon conversion for the desktop, for the icons and pointers of the
// installer's original platform: files whose two-byte tag says "IC" (a
// black-and-white icon), "PT" (a black-and-white pointer), "CI" (a colour
// icon), "CP" (a colour pointer), or "BA" (a bitmap array: a chain of such
// images, in several sizes and depths, plain "BM" bitmaps among them). Each
// image is an uncompressed bitmap of 1, 4, 8 or 24 bits a pixel with either
// version of the bitmap header (the 12-byte one of the first system release,
// or the longer one of the second); an icon's or pointer's AND and XOR masks
// give its transparency.

#ifndef VARNO_STORES_OS2_ICON_TO_PNG_H_
#define VARNO_STORES_OS2_ICON_TO_PNG_H_

#include <optional>
#include <string>
#include <string_view>

namespace varno {

// The PNG form of an OS/2 icon or pointer file's best image (the largest,
// then the deepest colours), or nothing when the bytes are not such a file
// or are damaged. Any colour image is preferred to a black-and-white one.
// Images this does not read (compressed, larger than 1024 x 1024 pels) are
// passed over; a file holding no other image gives nothing.
//
// Pels are rendered as the system draws them on a black-and-white screen:
// AND 0 XOR 0 black, AND 0 XOR 1 white, AND 1 XOR 0 transparent. AND 1
// XOR 1 inverts the screen, which a picture cannot do: it comes out black,
// so that a pointer drawn only in inverting pels (the text cursor) keeps its
// shape. A colour image shows its colour bitmap wherever AND is 0, whatever
// the XOR bit there.
std::optional<std::string> Os2IconToPng(std::string_view file);

}  // namespace varno

#endif  // VARNO_STORES_OS2_ICON_TO_PNG_H_
