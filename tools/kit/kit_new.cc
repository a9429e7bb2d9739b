// varno-kit new DIR: a skeleton product to start from. DIR gets a commented
// manifest, the tree of its files and, built from them, the product itself
// in DIR/dist: one disk with a required file, a compressed program with a
// launcher in a desktop folder (and the folder's icon), one component to
// choose, a profile entry and a comment. It checks clean and installs, and
// the manifest says how to change it and build again.

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "kit/commands.h"
#include "kit/kit_codec_files.h"

namespace varno::kit {

namespace {

constexpr char kManifest[] = R"(; A product for varno, made by varno-kit new. Change it and build again:
;
;   varno-kit build product.manifest dist
;   varno-kit check dist/disk1 --strict
;   varno --frontend silent --source dist/disk1 --drive C=/tmp/try-c
;
; The lines before the first section header are the build's settings
; (varno-kit(1), BUILD MANIFESTS); the rest is the installation script
; (varno-script(5)), whose [disks] lines and whose disk and size fields of
; [apps] the build fills in.
files: files                 ; the files, as they are installed
disk: 1440                   ; 160 180 320 360 720 1200 1440 2880, or cd
disk-label: My Product Disk %d
volume-label: MYPROD%d
compress: asked              ; or smaller: every file that shrinks
scramble: no
output: both                 ; folders, images or both

[setup]
PACKAGENAME,"My Product 1.0"          ; every dialog's title
CAPTIONNAME,"My Product"
APPNAME,"My Product"                  ; the product's name
RELEASESTRING,"1.0"
COPYRIGHTSTR,"Copyright the makers of My Product"

[disks]                               ; written by the build

[directories]
0,"C:\MYPROD"                         ; the destination offered
DOCS,"\DOCS"                          ; a subdirectory of it: 0DOCS, %DOCS%

[apps]
; disk,flags,destination,subdirectory,file,title,component,description,size
; R required, C stored compressed, W0 shows comment 0, I1 a launcher in the
; [progman] folder 1, D a component the user may choose.
,"RW0","0","","README.TXT","","","",
,"RCI1","0","","HELLO.EXE","Hello","","",
,"R","0","","QVFOLD.ICO","","","",     ; the desktop folder's icon
,"D","0DOCS","DOCS","GUIDE.TXT","","User guide","A short guide to My Product.",

[progman]
1,"My Product"                        ; the desktop folder of the I1 entries

[comments]
@0
"Welcome to My Product."

[ini]                                 ; last: it runs to the end
IniFileName: MYPROD.INI
[MyProduct]
Home=%0%
Version=%RELEASESTRING%
)";

constexpr char kReadme[] = "My Product 1.0\r\n\r\nInstalled by varno.\r\n";
constexpr char kHello[] = "#!/bin/sh\necho 'Hello from My Product.'\n";
constexpr char kGuide[] = "My Product: the guide.\r\n\r\nRun Hello from the desktop folder.\r\n";

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A 16 by 16 icon of 32-bit pixels: a dark blue square with a light frame.
std::string FolderIcon() {
  constexpr unsigned kSide = 16;
  std::string pixels;
  for (unsigned y = 0; y < kSide; ++y) {
    for (unsigned x = 0; x < kSide; ++x) {
      const bool frame = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
      pixels += frame ? "\xE0\xE0\xE0\xFF" : "\x80\x20\x10\xFF";  // blue, green, red, alpha
    }
  }
  const std::string mask(kSide * 4, '\0');  // rows of 32 bits: every pixel shown
  std::string bitmap;
  Put32(bitmap, 40);
  Put32(bitmap, kSide);
  Put32(bitmap, kSide * 2);  // the pixels and the mask
  Put16(bitmap, 1);
  Put16(bitmap, 32);
  Put32(bitmap, 0);
  Put32(bitmap, static_cast<std::uint32_t>(pixels.size() + mask.size()));
  Put32(bitmap, 0);
  Put32(bitmap, 0);
  Put32(bitmap, 0);
  Put32(bitmap, 0);
  bitmap += pixels + mask;
  std::string icon;
  Put16(icon, 0);
  Put16(icon, 1);
  Put16(icon, 1);
  icon += static_cast<char>(kSide);
  icon += static_cast<char>(kSide);
  icon += '\0';
  icon += '\0';
  Put16(icon, 1);
  Put16(icon, 32);
  Put32(icon, static_cast<std::uint32_t>(bitmap.size()));
  Put32(icon, 6 + 16);
  return icon + bitmap;
}

bool Write(const std::string& path, const std::string& content) {
  const Problem written = WriteWholeOutputFile(path, content);
  if (written.ok()) return true;
  std::fprintf(stderr, "varno-kit new: %s\n", written.message().c_str());
  return false;
}

bool MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  std::fprintf(stderr, "varno-kit new: cannot create '%s': %s\n", path.c_str(), std::strerror(errno));
  return false;
}

}  // namespace

int New(int argc, char** argv) {
  argc = WithoutEndOfOptions(argc, argv);
  if (argc != 1) return UsageError("new", "give DIR");
  const std::string dir = argv[0];
  // A new directory only: a skeleton must not land among someone's files.
  if (!MakeDirectory(dir) || !MakeDirectory(dir + "/files") || !MakeDirectory(dir + "/files/DOCS")) return 1;
  if (!Write(dir + "/product.manifest", kManifest) || !Write(dir + "/files/README.TXT", kReadme) ||
      !Write(dir + "/files/HELLO.EXE", kHello) || !Write(dir + "/files/QVFOLD.ICO", FolderIcon()) ||
      !Write(dir + "/files/DOCS/GUIDE.TXT", kGuide)) {
    return 1;
  }
  ::chmod((dir + "/files/HELLO.EXE").c_str(), 0755);
  std::string manifest = dir + "/product.manifest", dist = dir + "/dist";
  char* buildArgs[] = {manifest.data(), dist.data()};
  return BuildProduct(2, buildArgs);
}

}  // namespace varno::kit
