#include "images/fat_image_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "images/fat_format.h"
#include "images/fat_stamp.h"
#include "text/ascii.h"
#include "text/case_folding.h"
#include "text/printf.h"

namespace varno {
namespace {

// Directories below the root, at most; DOS paths are short anyway.
constexpr int kMaxDepth = 32;

// The characters of a short name besides letters and digits.
constexpr std::string_view kShortNameSymbols = "!#$%&'()-@^_`{}~";

// Names that DOS takes for its devices, whatever the extension.
constexpr std::string_view kDeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1",
                                             "COM2", "COM3", "COM4", "LPT1", "LPT2",
                                             "LPT3", "CLOCK$"};

constexpr std::string_view kNoLabel = "NO NAME    ";
constexpr std::string_view kOemName = "VARNO   ";
constexpr std::string_view kFileSystemType = "FAT12   ";

// The boot code at fat::kBootCode: prints the message after it through
// the BIOS, waits for a key and hands the start back to the BIOS.
constexpr std::uint8_t kBootStub[] = {
    0x31, 0xC0,        //       xor ax, ax
    0x8E, 0xD8,        //       mov ds, ax
    0xBE, 0x5A, 0x7C,  //       mov si, 7C5Ah     ; the message (loaded at 0000:7C00)
    0xFC,              //       cld
    0xAC,              // next: lodsb
    0x08, 0xC0,        //       or al, al
    0x74, 0x09,        //       jz wait
    0xB4, 0x0E,        //       mov ah, 0Eh       ; teletype output
    0xBB, 0x07, 0x00,  //       mov bx, 0007h     ; page 0, grey on black
    0xCD, 0x10,        //       int 10h
    0xEB, 0xF2,        //       jmp next
    0x30, 0xE4,        // wait: xor ah, ah
    0xCD, 0x16,        //       int 16h           ; wait for a key
    0xCD, 0x19,        //       int 19h           ; try the boot devices again
};
constexpr std::size_t kBootMessageAt = fat::kBootCode + sizeof kBootStub;
static_assert(kBootMessageAt == 0x5A, "the stub's mov si points at 7C5Ah");
constexpr std::string_view kBootMessage =
    "\r\nThis disk cannot start a system.\r\nRemove it and press a key.\r\n";
static_assert(kBootMessageAt + kBootMessage.size() + 1 <= fat::kBootSignature);

// A character of a stored short name: upper-case ASCII letters, digits,
// the symbols DOS allows, and every byte of the code page's upper half
// (its accented letters).
bool IsShortNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kShortNameSymbols.find(c) != std::string_view::npos ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Whether `name` is a short name as stored: a base of 1 to 8 and an
// optional extension of 1 to 3 short-name characters, and no device.
bool IsStoredShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string_view::npos && extension.empty()) return false;  // "NAME." is not a name
  if (!std::all_of(base.begin(), base.end(), IsShortNameCharacter) ||
      !std::all_of(extension.begin(), extension.end(), IsShortNameCharacter)) {
    return false;  // a second dot lands here too
  }
  for (std::string_view device : kDeviceNames) {
    if (base == device) return false;
  }
  return true;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

// The volume label asked for, upper case and padded to 11 bytes; false when it
// cannot be one.
bool MakeVolumeLabel(std::string_view text, std::string* label) {
  std::string upper = UpperCase(text);
  if (upper.size() > 11 || upper.front() == ' ') return false;
  for (char c : upper) {
    if (c != ' ' && !IsShortNameCharacter(c)) return false;
  }
  upper.resize(11, ' ');
  *label = upper;
  return true;
}

// The 11 bytes of a directory entry's name: base and extension, blank-padded.
std::string PackedName(std::string_view name83) {
  std::string packed(11, ' ');
  std::size_t dot = name83.find('.');
  std::string_view base = name83.substr(0, dot);
  packed.replace(0, base.size(), base);
  // A first byte 0xE5 would mark the entry free; 0x05 stands for it.
  if (static_cast<unsigned char>(packed[0]) == fat::kEntryDeleted) {
    packed[0] = static_cast<char>(fat::kEntryE5);
  }
  if (dot != std::string_view::npos) {
    std::string_view extension = name83.substr(dot + 1);
    packed.replace(8, extension.size(), extension);
  }
  return packed;
}

// Where the parts of a floppy format lie.
struct FloppyLayout {
  explicit FloppyLayout(const fat::FloppyFormat& f)
      : format(f),
        totalSectors(fat::TotalSectors(f)),
        rootSectors(f.rootEntries * fat::kEntryBytes / fat::kSectorBytes),
        systemSectors(fat::kFloppyReservedSectors + fat::kFloppyFatCount * f.sectorsPerFat +
                      rootSectors),
        clusterBytes(f.sectorsPerCluster * fat::kSectorBytes),
        clusterCount((totalSectors - systemSectors) / f.sectorsPerCluster) {}

  std::size_t FatOffset(int copy) const {
    return (fat::kFloppyReservedSectors + std::size_t(copy) * format.sectorsPerFat) *
           fat::kSectorBytes;
  }
  std::size_t RootOffset() const { return FatOffset(fat::kFloppyFatCount); }
  std::size_t ClusterOffset(std::uint32_t cluster) const {
    return std::size_t{systemSectors} * fat::kSectorBytes +
           std::size_t{cluster - fat::kFirstDataCluster} * clusterBytes;
  }
  std::uint64_t ClustersFor(std::uint64_t bytes) const {
    return (bytes + clusterBytes - 1) / clusterBytes;
  }
  static std::uint64_t DirectoryBytes(std::size_t children) {
    return (std::uint64_t{children} + 2) * fat::kEntryBytes;  // "." and ".." first
  }

  const fat::FloppyFormat& format;
  const std::uint32_t totalSectors;
  const std::uint32_t rootSectors;
  const std::uint32_t systemSectors;
  const std::uint32_t clusterBytes;
  const std::uint32_t clusterCount;
};

std::string TreePath(const std::string& parent, const std::string& name) {
  std::string shown = name.empty() ? "(empty name)" : name;
  return parent.empty() ? shown : parent + "\\" + shown;
}

// Checks names, depth and directory sizes of a tree and adds up the
// clusters it needs.
Problem CheckTree(const std::vector<FatImageFile>& children, const std::string& path, int depth,
                  const FloppyLayout& layout, std::uint64_t* clusters) {
  std::set<std::string> names;
  for (const FatImageFile& child : children) {
    const std::string childPath = TreePath(path, child.name83);
    if (!IsStoredShortName(child.name83) || UpperCase(child.name83) != child.name83) {
      return Problem::InvalidInput(childPath + ": not an upper-case 8.3 name");
    }
    if (!names.insert(child.name83).second) {
      return Problem::InvalidInput(childPath + ": the name appears twice");
    }
    if (!child.directory) {
      *clusters += layout.ClustersFor(child.content.size());
      continue;
    }
    if (depth + 1 > kMaxDepth) {
      return Problem::InvalidInput(childPath +
                                   Printf(": directories nested deeper than %d", kMaxDepth));
    }
    if (child.children.size() + 2 > fat::kMaxDirectoryEntries) {
      return Problem::InvalidInput(childPath + ": more entries than a directory holds");
    }
    *clusters += layout.ClustersFor(FloppyLayout::DirectoryBytes(child.children.size()));
    if (Problem checked = CheckTree(child.children, childPath, depth + 1, layout, clusters);
        !checked.ok()) {
      return checked;
    }
  }
  return Problem();
}

// Lays a checked tree out into an image of zeros.
class ImageWriter {
 public:
  explicit ImageWriter(const FloppyLayout& layout)
      : layout_(layout),
        image_(std::size_t{layout.totalSectors} * fat::kSectorBytes, '\0'),
        fat_(layout.clusterCount + fat::kFirstDataCluster, 0) {
    fat_[0] = 0xF00 | layout.format.media;
    fat_[1] = 0xFFF;
  }

  std::string Write(const std::vector<FatImageFile>& root, const std::string& label) {
    WriteBootSector(label);
    std::size_t slot = 0;
    if (!label.empty()) {
      PutEntry(Bytes(layout_.RootOffset()), label, fat::kAttrVolumeLabel, 0, 0, std::nullopt);
      ++slot;
    }
    for (const FatImageFile& child : root) {
      std::uint16_t first = WriteNode(child, 0);
      PutEntry(Bytes(layout_.RootOffset() + (slot++) * fat::kEntryBytes), PackedName(child.name83),
               Attributes(child), first, Size(child), child.modified);
    }
    WriteFats();
    // The serial number tells disks apart (DOS notices a changed disk by
    // it); a hash of everything else keeps the image reproducible.
    fat::PutLe32(Bytes(fat::kVolumeSerial), Fnv1a(image_));
    return std::move(image_);
  }

 private:
  std::uint8_t* Bytes(std::size_t offset) {
    return reinterpret_cast<std::uint8_t*>(image_.data()) + offset;
  }

  void PutText(std::size_t offset, std::string_view text) {
    std::memcpy(Bytes(offset), text.data(), text.size());
  }

  void WriteBootSector(const std::string& label) {
    const fat::FloppyFormat& f = layout_.format;
    std::uint8_t* boot = Bytes(0);
    boot[fat::kJump] = 0xEB;
    boot[fat::kJump + 1] = fat::kBootCode - 2;  // relative to the end of the jump
    boot[fat::kJump + 2] = 0x90;
    PutText(fat::kOemName, kOemName);
    fat::PutLe16(boot + fat::kBytesPerSector, fat::kSectorBytes);
    boot[fat::kSectorsPerCluster] = f.sectorsPerCluster;
    fat::PutLe16(boot + fat::kReservedSectors, fat::kFloppyReservedSectors);
    boot[fat::kFatCount] = fat::kFloppyFatCount;
    fat::PutLe16(boot + fat::kRootEntries, f.rootEntries);
    fat::PutLe16(boot + fat::kTotalSectors16, layout_.totalSectors);
    boot[fat::kMedia] = f.media;
    fat::PutLe16(boot + fat::kSectorsPerFat, f.sectorsPerFat);
    fat::PutLe16(boot + fat::kSectorsPerTrack, f.sectorsPerTrack);
    fat::PutLe16(boot + fat::kHeads, f.heads);
    boot[fat::kDriveNumber] = 0x00;  // the first floppy drive
    boot[fat::kExtendedSignature] = fat::kExtendedSignatureValue;
    PutText(fat::kVolumeLabel, label.empty() ? kNoLabel : std::string_view(label));
    PutText(fat::kFileSystemType, kFileSystemType);
    std::memcpy(boot + fat::kBootCode, kBootStub, sizeof kBootStub);
    PutText(kBootMessageAt, kBootMessage);
    boot[fat::kBootSignature] = 0x55;
    boot[fat::kBootSignature + 1] = 0xAA;
  }

  static std::uint8_t Attributes(const FatImageFile& file) {
    // DOS marks a new file for backup; a directory has no such flag.
    if (file.directory) return fat::kAttrDirectory;
    return static_cast<std::uint8_t>(fat::kAttrArchive | (file.readOnly ? fat::kAttrReadOnly : 0));
  }

  static std::uint32_t Size(const FatImageFile& file) {
    return file.directory ? 0 : static_cast<std::uint32_t>(file.content.size());
  }

  void PutEntry(std::uint8_t* entry, std::string_view packedName, std::uint8_t attributes,
                std::uint16_t firstCluster, std::uint32_t size,
                std::optional<std::time_t> modified) {
    std::memcpy(entry + fat::kEntryName, packedName.data(), 11);
    entry[fat::kEntryAttributes] = attributes;
    if (modified) {
      std::uint16_t date = 0;
      std::uint16_t time = 0;
      fat::UtcToFatTime(*modified, &date, &time);
      fat::PutLe16(entry + fat::kEntryDate, date);
      fat::PutLe16(entry + fat::kEntryTime, time);
    }
    fat::PutLe16(entry + fat::kEntryFirstCluster, firstCluster);
    fat::PutLe32(entry + fat::kEntrySize, size);
  }

  // Takes the next `count` clusters as one chain; returns the first.
  std::uint16_t Allocate(std::uint64_t count) {
    const std::uint32_t first = next_;
    for (std::uint32_t i = 0; i < count; ++i) {
      fat_[first + i] = static_cast<std::uint16_t>(i + 1 < count ? first + i + 1 : 0xFFF);
    }
    next_ += static_cast<std::uint32_t>(count);
    return static_cast<std::uint16_t>(first);
  }

  // Stores a file or a directory with everything in it; returns its first
  // cluster (0 for an empty file).
  std::uint16_t WriteNode(const FatImageFile& node, std::uint16_t parent) {
    if (!node.directory) {
      const std::uint64_t count = layout_.ClustersFor(node.content.size());
      if (count == 0) return 0;
      const std::uint16_t first = Allocate(count);
      PutText(layout_.ClusterOffset(first), node.content);
      return first;
    }
    const std::uint16_t first =
        Allocate(layout_.ClustersFor(FloppyLayout::DirectoryBytes(node.children.size())));
    const std::size_t at = layout_.ClusterOffset(first);
    PutEntry(Bytes(at), ".          ", fat::kAttrDirectory, first, 0, node.modified);
    PutEntry(Bytes(at + fat::kEntryBytes), "..         ", fat::kAttrDirectory, parent, 0,
             node.modified);
    std::size_t slot = 2;
    for (const FatImageFile& child : node.children) {
      const std::uint16_t childFirst = WriteNode(child, first);
      PutEntry(Bytes(at + (slot++) * fat::kEntryBytes), PackedName(child.name83),
               Attributes(child), childFirst, Size(child), child.modified);
    }
    return first;
  }

  void WriteFats() {
    for (int copy = 0; copy < fat::kFloppyFatCount; ++copy) {
      std::uint8_t* table = Bytes(layout_.FatOffset(copy));
      for (std::size_t n = 0; n < fat_.size(); ++n) {
        // Two 12-bit entries share three bytes, the even one in the low bits.
        std::uint8_t* at = table + n * 3 / 2;
        const std::uint16_t v = fat_[n];
        if (n % 2 == 0) {
          at[0] = static_cast<std::uint8_t>(v);
          at[1] = static_cast<std::uint8_t>((at[1] & 0xF0) | (v >> 8));
        } else {
          at[0] = static_cast<std::uint8_t>((at[0] & 0x0F) | (v << 4));
          at[1] = static_cast<std::uint8_t>(v >> 4);
        }
      }
    }
  }

  const FloppyLayout& layout_;
  std::string image_;
  std::vector<std::uint16_t> fat_;
  std::uint32_t next_ = fat::kFirstDataCluster;
};

// BuildFatImage, with a tree too large told apart from other faults by
// the KiB it needs in *neededKiB (0 for any other), so that callers can
// name the tree.
Problem BuildImage(const std::vector<FatImageFile>& root, const FatImageOptions& options,
                   std::string* image, std::uint64_t* neededKiB) {
  const fat::FloppyFormat* format = fat::FindFloppyFormat(options.sizeKiB);
  if (format == nullptr) {
    return Problem::InvalidInput(
        Printf("%d KiB is no floppy size (160, 180, 320, 360, 720, 1200, 1440 or 2880)",
               options.sizeKiB));
  }
  std::string label;
  if (!options.volumeLabel.empty() && !MakeVolumeLabel(options.volumeLabel, &label)) {
    return Problem::InvalidInput("\"" + options.volumeLabel +
                                 "\" cannot be a volume label (up to 11 characters of an 8.3 name)");
  }
  const FloppyLayout layout(*format);
  const std::size_t rootEntries = root.size() + (label.empty() ? 0 : 1);
  if (rootEntries > format->rootEntries) {
    return Problem::InvalidInput(
        Printf("the root directory of a %d KiB image holds %u entries, %zu are needed",
               format->sizeKiB, format->rootEntries, rootEntries));
  }
  std::uint64_t clusters = 0;
  if (Problem checked = CheckTree(root, "", 0, layout, &clusters); !checked.ok()) return checked;
  if (clusters > layout.clusterCount) {
    const std::uint64_t bytes =
        std::uint64_t{layout.systemSectors} * fat::kSectorBytes + clusters * layout.clusterBytes;
    *neededKiB = (bytes + 1023) / 1024;
    return Problem::InvalidInput(Printf("the files do not fit a %d KiB image: %llu KiB needed",
                                        options.sizeKiB,
                                        static_cast<unsigned long long>(*neededKiB)));
  }
  *image = ImageWriter(layout).Write(root, label);
  return Problem();
}

// ---- Reading a host directory ------------------------------------------

// The largest image holds no more than this of contents and entries.
constexpr std::uint64_t kMaxTreeBytes = 2880 * 1024;

struct CloseDirectory {
  void operator()(DIR* d) const { closedir(d); }
};
using DirectoryHandle = std::unique_ptr<DIR, CloseDirectory>;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// What a failed call on `path` left in errno, told as a Problem.
Problem SystemProblem(const std::string& path) { return Problem::OfErrno(errno, path); }

class HostTreeReader {
 public:
  explicit HostTreeReader(const CodePage& codePage) : codePage_(codePage) {}

  // Reads the directory open at `fd` (taken over) into `out`.
  Problem ReadDirectory(FileDescriptor fd, const std::string& path, int depth,
                        std::vector<FatImageFile>* out) {
    DirectoryHandle directory(fdopendir(fd.get()));
    if (!directory) return SystemProblem(path);
    fd.release();
    std::vector<std::string> names;
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(directory.get());
      if (entry == nullptr) {
        if (errno != 0) return SystemProblem(path);
        break;
      }
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());

    struct Named {
      std::string hostName;
      FatImageFile file;
    };
    std::vector<Named> children;
    for (const std::string& name : names) {
      const std::string childPath = path + "/" + name;
      Named child{name, {}};
      if (Problem read = ReadEntry(dirfd(directory.get()), name, childPath, depth, &child.file);
          !read.ok()) {
        return read;
      }
      children.push_back(std::move(child));
    }

    std::stable_sort(children.begin(), children.end(), [](const Named& a, const Named& b) {
      return a.file.name83 < b.file.name83;
    });
    for (std::size_t i = 1; i < children.size(); ++i) {
      if (children[i].file.name83 == children[i - 1].file.name83) {
        return Problem::InvalidInput(path + "/" + children[i - 1].hostName + " and " +
                                     children[i].hostName + ": both would be " +
                                     children[i].file.name83);
      }
    }
    for (Named& child : children) out->push_back(std::move(child.file));
    return Problem();
  }

  bool overBudget() const { return overBudget_; }

 private:
  Problem ReadEntry(int parent, const std::string& name, const std::string& path, int depth,
                    FatImageFile* file) {
    struct stat status;
    if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return SystemProblem(path);
    }
    if (S_ISLNK(status.st_mode)) {
      return Problem::InvalidInput(
          path + ": a symbolic link (only files and directories go into an image)");
    }
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
      return Problem::InvalidInput(path + ": not a regular file or a directory");
    }
    if (!MakeShortName(name, codePage_, &file->name83)) {
      return Problem::InvalidInput(
          path +
          ": not an 8.3 name (up to 8 characters, a dot and up to 3 more, of letters, "
          "digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~; other letters must be in code page " +
          std::to_string(codePage_.number()) + ")");
    }
    if (Problem charged = Charge(fat::kEntryBytes); !charged.ok()) return charged;
    file->directory = S_ISDIR(status.st_mode);
    // O_NOFOLLOW and the status of what was opened: a name swapped for a
    // link or a device after the look above is refused all the same.
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK |
                      (file->directory ? O_DIRECTORY : 0);
    FileDescriptor fd(openat(parent, name.c_str(), flags));
    if (fd.get() < 0 || fstat(fd.get(), &status) != 0) return SystemProblem(path);
    if (file->directory != S_ISDIR(status.st_mode) ||
        (!file->directory && !S_ISREG(status.st_mode))) {
      return Problem::InvalidInput(path + ": changed while it was read");
    }
    // FAT stamps hold the local wall-clock time, as DOS wrote them: the
    // time shifted by the zone's offset, held as if it were UTC.
    std::tm local{};
    const std::time_t mtime = status.st_mtim.tv_sec;
    file->modified = localtime_r(&mtime, &local) != nullptr ? mtime + local.tm_gmtoff : mtime;
    // A file nobody may write is read-only on the disk too.
    file->readOnly = (status.st_mode & 0222) == 0;
    if (file->directory) {
      if (depth + 1 > kMaxDepth) {
        return Problem::InvalidInput(path + Printf(": directories nested deeper than %d", kMaxDepth));
      }
      return ReadDirectory(std::move(fd), path, depth + 1, &file->children);
    }
    return ReadContent(fd.get(), path, &file->content);
  }

  Problem ReadContent(int fd, const std::string& path, std::string* content) {
    char buffer[65536];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        return SystemProblem(path);
      }
      if (got == 0) return Problem();
      if (Problem charged = Charge(static_cast<std::uint64_t>(got)); !charged.ok()) return charged;
      content->append(buffer, static_cast<std::size_t>(got));
    }
  }

  // Counts bytes against what the largest image holds.
  Problem Charge(std::uint64_t bytes) {
    if (bytes > budget_) {
      overBudget_ = true;
      return Problem::InvalidInput(
          Printf("more than %llu KiB of files, more than the largest image holds",
                 static_cast<unsigned long long>(kMaxTreeBytes / 1024)));
    }
    budget_ -= bytes;
    return Problem();
  }

  const CodePage& codePage_;
  std::uint64_t budget_ = kMaxTreeBytes;
  bool overBudget_ = false;
};

Problem ReadTree(const std::string& dir, const CodePage& codePage, std::vector<FatImageFile>* root,
                 bool* overBudget) {
  // The directory named is followed even when it is a link: the caller
  // chose it. Nothing inside it is.
  FileDescriptor fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return SystemProblem(dir);
  HostTreeReader reader(codePage);
  std::vector<FatImageFile> tree;
  const Problem read = reader.ReadDirectory(std::move(fd), dir, 0, &tree);
  *overBudget = reader.overBudget();
  if (!read.ok()) return *overBudget ? read.Within(dir + ": ") : read;
  *root = std::move(tree);
  return Problem();
}

}  // namespace

bool MakeShortName(std::string_view hostName, const CodePage& codePage, std::string* shortName) {
  bool complete = false;
  std::string name = codePage.FromUtf8(UpperCaseUtf8(hostName), &complete);
  if (!complete || !IsStoredShortName(name)) return false;
  *shortName = std::move(name);
  return true;
}

Problem ReadHostTree(const std::string& dir, const CodePage& codePage,
                     std::vector<FatImageFile>* root) {
  bool overBudget = false;
  return ReadTree(dir, codePage, root, &overBudget);
}

Problem BuildFatImage(const std::vector<FatImageFile>& root, const FatImageOptions& options,
                      std::string* image) {
  std::uint64_t neededKiB = 0;
  return BuildImage(root, options, image, &neededKiB);
}

Problem BuildFatImageOfDirectory(const std::string& dir, const FatImageOptions& options,
                                 std::string* image) {
  std::vector<FatImageFile> root;
  bool overBudget = false;
  if (Problem read = ReadTree(dir, options.codePage ? *options.codePage : CodePage::Default(),
                              &root, &overBudget);
      !read.ok()) {
    if (!overBudget) return read;
    return Problem::InvalidInput(
        dir + Printf(" does not fit a %d KiB image: more than %llu KiB needed", options.sizeKiB,
                     static_cast<unsigned long long>(kMaxTreeBytes / 1024)));
  }
  std::uint64_t neededKiB = 0;
  Problem built = BuildImage(root, options, image, &neededKiB);
  if (neededKiB == 0) return built;
  return Problem::InvalidInput(dir + Printf(" does not fit a %d KiB image: %llu KiB needed",
                                            options.sizeKiB,
                                            static_cast<unsigned long long>(neededKiB)));
}

}  // namespace varno
