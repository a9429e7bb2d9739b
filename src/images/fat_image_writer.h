// Builds FAT12 floppy images in memory from a tree of files: the library
// part of `varno-kit image DIR OUT.img [--size 1440]`.
//
// An image has the standard DOS layout of its size (fat_format.h): a boot
// sector with BPB and a stub that says the disk does not start a system,
// two FATs, the root directory and the data area. Files and directories
// take contiguous clusters in tree order, each directory just before its
// contents. The bytes depend on the tree alone: the same names, contents
// and times give the same image (even the volume serial number is a hash
// of the rest). A FAT stamp keeps no zone: `modified` is the wall-clock
// time it shows, held as if it were UTC, which is how the reader
// (fat_volume.h) gives it back; ReadHostTree takes the files' local times,
// as DOS would have stamped them.

#ifndef VARNO_IMAGES_FAT_IMAGE_WRITER_H_
#define VARNO_IMAGES_FAT_IMAGE_WRITER_H_

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page.h"
#include "text/problem.h"

namespace varno {

// A file or directory to put in an image.
struct FatImageFile {
  std::string name83;        // "NAME.EXT" or "NAME", upper case, in the code page's bytes
                             // (see MakeShortName)
  bool directory = false;
  std::string content;       // a file's bytes
  std::time_t modified = 0;  // the wall clock, held as UTC; clamped to 1980-01-01 .. 2107-12-31,
                             // even seconds
  bool readOnly = false;     // a file's read-only attribute
  std::vector<FatImageFile> children;  // a directory's entries, in the order to store them
};

// What image to build: its size, its label and the code page of its names.
struct FatImageOptions {
  int sizeKiB = 1440;        // 160, 180, 320, 360, 720, 1200, 1440 or 2880
  std::string volumeLabel;   // up to 11 characters of an 8.3 name, blanks allowed inside;
                             // empty: no label
  const CodePage* codePage = nullptr;  // what host names become short names in; null:
                                       // the default code page
};

// The short name that a host name (UTF-8) gives in a code page: upper-cased
// (in the code page's letters too), written in the code page, then a base
// of 1 to 8 and an optional extension of 1 to 3 characters from A-Z, 0-9,
// ! # $ % & ' ( ) - @ ^ _ ` { } ~ and the code page's upper half. False for
// anything else, for a character the code page lacks, and for the names of
// DOS devices (CON, NUL, COM1, ...), which no file can have.
bool MakeShortName(std::string_view hostName, const CodePage& codePage, std::string* shortName);

// Reads a host directory into *root: names made short and sorted, file
// contents and modification times. Refuses (invalid input) symbolic
// links, anything but regular files and directories, names that are not
// 8.3 (MakeShortName), two names that become the same, directories nested
// deeper than 32, and more content than the largest image holds; a file
// that is not there is not found, one that cannot be read an I/O Problem.
// The message names the file. On a Problem *root is left as it was.
Problem ReadHostTree(const std::string& dir, const CodePage& codePage,
                     std::vector<FatImageFile>* root);

// The image of a tree, into *image. Refuses (invalid input) a size that is
// no standard format, invalid or repeated names, more root entries than
// the format has, and a tree that does not fit ("the files do not fit a
// 1440 KiB image: 1502 KiB needed").
Problem BuildFatImage(const std::vector<FatImageFile>& root, const FatImageOptions& options,
                      std::string* image);

// ReadHostTree and BuildFatImage in one, a tree too large named by `dir`
// ("DIR does not fit a 1440 KiB image: 1502 KiB needed").
Problem BuildFatImageOfDirectory(const std::string& dir, const FatImageOptions& options,
                                 std::string* image);

}  // namespace varno

#endif  // VARNO_IMAGES_FAT_IMAGE_WRITER_H_
