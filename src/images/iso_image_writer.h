// Builds ISO 9660 CD images in memory from a tree of files: what
// `varno-kit build` writes for a product on a CD.
//
// The image is plain ISO 9660 at interchange level 1, without Rock Ridge or
// Joliet: the names are the tree's 8.3 names, a file's with ";1" after it.
// Sixteen empty system sectors, the primary volume descriptor, the set
// terminator, the little- and big-endian path tables, the directories
// breadth first (the path table's order) and then the files' extents in
// tree order, each file contiguous. The bytes depend on the tree alone: the
// volume's creation and modification times are the newest time in the
// tree, never the clock, so the same input always gives the same image.
// Times are written in UTC (offset 0), as the tree holds them.

#ifndef VARNO_IMAGES_ISO_IMAGE_WRITER_H_
#define VARNO_IMAGES_ISO_IMAGE_WRITER_H_

#include <string>
#include <vector>

#include "images/fat_image_writer.h"
#include "text/problem.h"

namespace varno {

// What image to build beyond its tree.
struct IsoImageOptions {
  std::string volumeLabel;  // up to 32 of A-Z 0-9 _ and blank (lower case is
                            // raised); empty: "CDROM"
};

// The image of a tree of 8.3 names (FatImageFile, whose readOnly is not
// kept: a CD is read-only whole), into *image. Refuses (invalid input) a
// name that is no level 1 name (MakeShortName's), two entries of one name
// in a directory, directories nested deeper than ISO 9660's eight levels,
// a volume label it cannot hold, and an image past 4 GiB.
Problem BuildIsoImage(const std::vector<FatImageFile>& root, const IsoImageOptions& options,
                      std::string* image);

}  // namespace varno

#endif  // VARNO_IMAGES_ISO_IMAGE_WRITER_H_
