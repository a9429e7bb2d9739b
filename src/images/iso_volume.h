// An ISO 9660 CD image as a read-only volume (images/image_volume.h).
//
// Names come from the tree that carries the most of them: the primary tree
// with its Rock Ridge names when the image has Rock Ridge, else the Joliet
// tree (names as UTF-8), else the primary tree's ISO 9660 names without the
// ";1" version and without a lone trailing '.'. In the primary tree a file
// without a Rock Ridge name keeps its ISO 9660 name.
//
// Left out of listings, besides "." and "..": associated files, Rock Ridge
// symbolic links (never followed), devices, pipes and sockets, directories
// that Rock Ridge relocated (they are listed where they belong), and entries
// whose name cannot be a path component (empty, "." or "..", or holding NUL,
// '/' or '\').
//
// An entry whose extent lies outside the image, is interleaved, or spans
// several extents (a file of 4 GiB or more) is listed, and reading or
// listing it answers kCorrupt.

#ifndef VARNO_IMAGES_ISO_VOLUME_H_
#define VARNO_IMAGES_ISO_VOLUME_H_

#include <memory>
#include "images/image_volume.h"
#include "text/problem.h"

namespace varno {

// Opens the volume in the image into *volume. When the image cannot be read
// (an I/O Problem) or holds no usable ISO 9660 volume (invalid input),
// *volume is null and the Problem gives a short reason.
Problem OpenIsoVolume(std::unique_ptr<ImageSource> source, std::unique_ptr<ImageVolume>* volume);

}  // namespace varno

#endif  // VARNO_IMAGES_ISO_VOLUME_H_
