// Reads the FAT12 and FAT16 file systems of disk images without mounting
// them: floppy images (160 KiB to 2.88 MiB, DOS 1.x disks without a BPB
// included) and small hard-disk images, whose volume starts either at the
// first byte or in a partition of an MBR partition table.
//
// Which volume is read:
//   - a valid BPB in the first sector: the volume starting there;
//   - else an MBR: the first partition of a FAT type (0x01, 0x04, 0x06,
//     0x0E) whose BPB is valid, else the first other non-empty one whose
//     BPB is valid;
//   - else a 160, 180, 320 or 360 KiB image whose first FAT opens with the
//     media byte of that format (FE, FC, FF, FD) followed by FF FF: a
//     DOS 1.x disk, read with the standard geometry of its size.
// The FAT type follows from the number of data clusters (below 4085
// FAT12, below 65525 FAT16); FAT32 is refused. The first FAT is read once,
// when the volume is opened.
//
// Names are the 8.3 short names as stored ("NAME.EXT", no dot when the
// extension is blank); long names (VFAT) and the lower-case flags of
// later systems are ignored, since the disks read here predate them.
// Entries whose names hold control bytes or '/' or '\' are left out.
//
// Times: a FAT stamp has no time zone. It is taken as UTC (timegm), so a
// disk's times come back as the wall-clock times its maker's machine
// showed, never shifted by the zone of the machine reading it, and an
// image made by the writer (fat_image_writer.h) gives back the times it
// was given.
//
// A subdirectory entry may point to one of its ancestors; listing never
// loops, but a caller that walks the tree recursively bounds its depth.

#ifndef VARNO_IMAGES_FAT_VOLUME_H_
#define VARNO_IMAGES_FAT_VOLUME_H_

#include <memory>
#include "images/image_volume.h"
#include "text/problem.h"

namespace varno {

// Opens the volume in the image into *volume. When there is none, *volume
// is null and the Problem's message is a sentence: "not a FAT image" (with
// the reason when the first sector looks like a boot sector), "FAT32 is not
// supported" or "truncated image: ..." (invalid input), or "cannot read the
// image" (an I/O Problem).
Problem OpenFatVolume(std::unique_ptr<ImageSource> source, std::unique_ptr<ImageVolume>* volume);

}  // namespace varno

#endif  // VARNO_IMAGES_FAT_VOLUME_H_
