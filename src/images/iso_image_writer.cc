/*
 * Builds a complete ISO 9660 image in one string from a tree of files held in memory.
 * BuildIsoImage first checks the label, names and depth, then lists the directories breadth first
 * and gives every table, directory and file its sector numbers, and only then allocates the image
 * and fills it in. Records refer to sectors further on, which is why the layout is settled before
 * the first byte is written. The Put helpers write at absolute offsets into that zeroed string, so
 * fields they skip stay zero. The directory list and the file list tie the layout to the writing,
 * which walks both in the same order.
 */
#include "images/iso_image_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>

namespace varno {

namespace {

constexpr std::size_t kSector = 2048;
constexpr std::uint32_t kFirstDescriptor = 16;
constexpr int kMaxDepth = 8;  // the root is level 1
// The largest whole number of sectors below 4 GiB, 2,097,151 of them, so that file sizes and
// sector numbers both fit 32-bit fields.
constexpr std::uint64_t kLargestImage = (std::uint64_t{1} << 32) - kSector;

// The Put helpers do no bounds check: the caller makes sure that the string already reaches past
// the field.
void Put16Le(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xff);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Put16Be(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v >> 8);
  s[at + 1] = static_cast<char>(v & 0xff);
}
void Put32Le(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
void Put32Be(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * (3 - i))) & 0xff);
}
// ISO 9660 keeps most numbers twice: little-endian, then big-endian.
void PutBoth16(std::string& s, std::size_t at, std::uint16_t v) { Put16Le(s, at, v), Put16Be(s, at + 2, v); }
void PutBoth32(std::string& s, std::size_t at, std::uint32_t v) { Put32Le(s, at, v), Put32Be(s, at + 4, v); }
// Pads with blanks on the right and cuts text longer than the field; an empty text gives an
// all-blank field.
void PutText(std::string& s, std::size_t at, std::size_t width, std::string_view text) {
  std::memset(&s[at], ' ', width);
  std::memcpy(&s[at], text.data(), std::min(width, text.size()));
}

std::tm Utc(std::time_t when) {
  std::tm t{};
  gmtime_r(&when, &t);
  return t;
}

// The seven bytes of a directory record's time, in UTC.
void PutRecordTime(std::string& s, std::size_t at, std::time_t when) {
  std::tm t = Utc(when);
  // The year byte counts from 1900, as tm_year does, so the clamp holds it to 1900 through 2155.
  // tm_mon counts from 0, hence the 1 added.
  const int fields[6] = {std::clamp(t.tm_year, 0, 255), t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
  for (int i = 0; i < 6; ++i) s[at + i] = static_cast<char>(fields[i]);
  s[at + 6] = 0;
}

// The seventeen bytes of a volume descriptor's time: digits, then the zone.
void PutVolumeTime(std::string& s, std::size_t at, std::time_t when) {
  std::tm t = Utc(when);
  char digits[40];
  // Fourteen digits of date and time plus "00" for the hundredths make 16: 2001-02-03 04:05:06
  // gives "2001020304050600". The clamp keeps the year at four digits, and the terminating null is
  // not copied.
  std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d00", std::clamp(t.tm_year + 1900, 1900, 9999),
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::memcpy(&s[at], digits, 16);
  s[at + 16] = 0;
}
// Sixteen '0' characters, not zero bytes, followed by a zero zone byte are how a descriptor says
// that no time is given.
void PutNoVolumeTime(std::string& s, std::size_t at) {
  std::memset(&s[at], '0', 16);
  s[at + 16] = 0;
}

// Whether a stored 8.3 name can be a level 1 identifier: a base of 1 to 8
// bytes, an optional extension of 1 to 3, nothing a separator or blank.
bool IsLevelOneName(std::string_view name, bool directory) {
  // Without a dot, find gives npos and substr(0, npos) takes the whole name as the base.
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // A dot must be followed by an extension, so "README." is refused, and a directory may have no
  // dot at all.
  if (dot != std::string_view::npos && (ext.empty() || directory)) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || c == ';' || c == '/' || c == '\\' || c == 0x7f || (c >= 'a' && c <= 'z')) {
      if (c != '.') return false;
    }
  }
  // Catches a second dot: in "A.B.C" the extension is "B.C", which passes the length test above.
  return ext.find('.') == std::string_view::npos;
}

// A directory of the image, in the breadth-first order of the path table.
struct Directory {
  // Points into the caller's tree, which has to stay unchanged while the image is built; the
  // address also identifies the directory when its record is written.
  const std::vector<FatImageFile>* entries = nullptr;
  std::string name;  // empty for the root
  std::size_t parent = 0;  // index in the list, the root its own
  std::time_t modified = 0;
  std::uint32_t extent = 0;
  std::uint32_t bytes = 0;  // whole sectors
};

// 33 fixed bytes and the identifier, padded to an even length: "README.TXT;1" has 12 bytes, so 45
// becomes 46.
std::size_t RecordSize(std::size_t identifierBytes) {
  const std::size_t size = 33 + identifierBytes;
  return size + (size & 1);
}

// A file carries a version number and always a dot: "README" becomes "README.;1" and "A.TXT"
// becomes "A.TXT;1". A directory keeps its bare name.
std::string Identifier(const FatImageFile& f) {
  if (f.directory) return f.name83;
  return f.name83 + (f.name83.find('.') == std::string::npos ? ".;1" : ";1");
}

// The bytes a directory takes: its records, none crossing a sector.
std::uint32_t DirectoryBytes(const std::vector<FatImageFile>& entries) {
  // Starts with the directory's records for itself and its parent, 34 bytes each, so even an empty
  // directory takes one sector.
  std::size_t used = 2 * RecordSize(1), sectors = 1;
  for (const FatImageFile& f : entries) {
    const std::size_t size = RecordSize(Identifier(f).size());
    // After the first 68 bytes, 43 records of 46 bytes reach 2046; a 44th would end at 2092, so it
    // opens a new sector.
    if (used + size > kSector) ++sectors, used = 0;
    used += size;
  }
  return static_cast<std::uint32_t>(sectors * kSector);
}

// Bytes not written here, such as the padding byte, rely on the string being zero already.
void PutRecord(std::string& s, std::size_t at, std::string_view identifier, std::uint32_t extent,
               std::uint32_t bytes, std::time_t when, bool directory) {
  const std::size_t size = RecordSize(identifier.size());
  s[at] = static_cast<char>(size);
  PutBoth32(s, at + 2, extent);
  PutBoth32(s, at + 10, bytes);
  PutRecordTime(s, at + 18, when);
  // Flag 0x02 marks a directory.
  s[at + 25] = directory ? 0x02 : 0x00;
  PutBoth16(s, at + 28, 1);
  s[at + 32] = static_cast<char>(identifier.size());
  std::memcpy(&s[at + 33], identifier.data(), identifier.size());
}

// Rounds up: 0 bytes take no sector, 2048 take one and 2049 take two.
std::uint32_t Sectors(std::uint64_t bytes) { return static_cast<std::uint32_t>((bytes + kSector - 1) / kSector); }

}  // namespace

// *image is assigned only at the very end, so a refused input leaves it as it was.
Problem BuildIsoImage(const std::vector<FatImageFile>& root, const IsoImageOptions& options,
                      std::string* image) {
  std::string label = options.volumeLabel.empty() ? "CDROM" : options.volumeLabel;
  for (char& c : label) {
    // Lower case is raised, not refused; the messages still quote the label as the caller gave it.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const bool d = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ' ';
    if (!d) return Problem::InvalidInput("the volume label '" + options.volumeLabel + "' holds a character a CD label cannot");
  }
  if (label.size() > 32) return Problem::InvalidInput("the volume label '" + options.volumeLabel + "' is longer than 32 characters");

  // The directories breadth first, checking names and depth on the way;
  // and the newest time of all, which the volume takes as its own.
  std::vector<Directory> dirs(1);
  dirs[0].entries = &root;
  std::vector<int> depth{1};
  std::time_t newest = 0;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    // This refers to a vector in the caller's tree, not to an element of dirs, so it stays valid
    // when push_back below moves dirs.
    const std::vector<FatImageFile>& entries = *dirs[i].entries;
    for (std::size_t a = 0; a < entries.size(); ++a) {
      const FatImageFile& f = entries[a];
      if (!IsLevelOneName(f.name83, f.directory)) return Problem::InvalidInput("'" + f.name83 + "' is no 8.3 name a CD can hold");
      for (std::size_t b = 0; b < a; ++b) {
        // A file and a directory may not share a name either. An exact comparison is enough, since
        // lower-case letters were refused above.
        if (entries[b].name83 == f.name83) return Problem::InvalidInput("two entries are named '" + f.name83 + "' in one directory");
      }
      newest = std::max(newest, f.modified);
      if (!f.directory) continue;
      // The root is level 1, so a directory inside one of level 8 would be level 9 and is refused.
      if (depth[i] + 1 > kMaxDepth) return Problem::InvalidInput("'" + f.name83 + "' is nested deeper than the eight levels of a CD");
      dirs.push_back({&f.children, f.name83, i, f.modified, 0, 0});
      depth.push_back(depth[i] + 1);
    }
  }
  dirs[0].modified = newest;

  // Records are stored sorted by identifier; the path table lists a
  // level's directories by parent, then name, which breadth first over
  // sorted entries gives.
  auto sortedOf = [](const std::vector<FatImageFile>& entries) {
    std::vector<const FatImageFile*> sorted;
    for (const FatImageFile& f : entries) sorted.push_back(&f);
    // Names within a directory are unique by now, so no two identifiers tie and each call gives
    // the same order for the same entries.
    std::sort(sorted.begin(), sorted.end(),
              [](const FatImageFile* a, const FatImageFile* b) { return Identifier(*a) < Identifier(*b); });
    return sorted;
  };
  // Re-walk in sorted order so that directory numbers follow the path table.
  dirs.assign(1, Directory{&root, "", 0, newest, 0, 0});
  // Children are appended while the loop runs, so each one lands after its parent. The depth list
  // follows the order of the first walk and no longer matches dirs from here on.
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    for (const FatImageFile* f : sortedOf(*dirs[i].entries)) {
      if (f->directory) dirs.push_back({&f->children, f->name83, i, f->modified, 0, 0});
    }
  }
  // The path table stores a directory's number, its index plus one, in 16 bits.
  if (dirs.size() > 0xffff) return Problem::InvalidInput("more directories than a CD's path table numbers");

  std::size_t pathTableBytes = 0;
  for (const Directory& d : dirs) {
    // The root's name is stored as a single zero byte, so its entry takes 8 + 1 + 1 = 10 bytes;
    // "GAMES" takes 8 + 5 + 1 = 14.
    const std::size_t name = d.name.empty() ? 1 : d.name.size();
    pathTableBytes += 8 + name + (name & 1);
  }
  const std::uint32_t tableSectors = Sectors(pathTableBytes);
  // Sector 16 holds the volume descriptor and 17 the terminator, so the little-endian table starts
  // at 18. With one-sector tables the big-endian one is at 19 and the root directory at 20.
  const std::uint32_t lTable = kFirstDescriptor + 2, mTable = lTable + tableSectors;
  std::uint64_t next = mTable + tableSectors;
  for (Directory& d : dirs) {
    d.bytes = DirectoryBytes(*d.entries);
    d.extent = static_cast<std::uint32_t>(next);
    next += d.bytes / kSector;
  }
  // Each file's extent, in the order of the directories and their records.
  std::vector<std::pair<const FatImageFile*, std::uint32_t>> files;
  for (const Directory& d : dirs) {
    for (const FatImageFile* f : sortedOf(*d.entries)) {
      if (f->directory) continue;
      files.emplace_back(f, static_cast<std::uint32_t>(std::min<std::uint64_t>(next, 0xffffffffu)));
      // An empty file takes no sector, so the next file gets the same number.
      next += Sectors(f->content.size());
      // Tested after each file and before the image is allocated, so input that is too large costs
      // no memory for the output.
      if (next * kSector > kLargestImage) return Problem::InvalidInput("the files do not fit a CD image of 4 GiB");
    }
  }
  const std::uint32_t totalSectors = static_cast<std::uint32_t>(next);

  std::string out(std::size_t{totalSectors} * kSector, '\0');

  // The primary volume descriptor and the terminator.
  const std::size_t pvd = kFirstDescriptor * kSector;
  out[pvd] = 1;
  std::memcpy(&out[pvd + 1], "CD001", 5);
  out[pvd + 6] = 1;
  PutText(out, pvd + 8, 32, "");
  PutText(out, pvd + 40, 32, label);
  PutBoth32(out, pvd + 80, totalSectors);
  // The set size and the sequence number are both 1: a set of a single disc.
  PutBoth16(out, pvd + 120, 1);
  PutBoth16(out, pvd + 124, 1);
  PutBoth16(out, pvd + 128, kSector);
  PutBoth32(out, pvd + 132, static_cast<std::uint32_t>(pathTableBytes));
  Put32Le(out, pvd + 140, lTable);
  Put32Be(out, pvd + 148, mTable);
  // The descriptor holds a copy of the root's record, 34 bytes that end where the text field at
  // 190 begins. The length is given to string_view because "\0" alone would make an empty view.
  PutRecord(out, pvd + 156, std::string_view("\0", 1), dirs[0].extent, dirs[0].bytes, newest, true);
  for (const std::size_t at : {190, 318, 446}) PutText(out, pvd + at, 128, "");
  PutText(out, pvd + 574, 128, "VARNO-KIT");
  for (const std::size_t at : {702, 739, 776}) PutText(out, pvd + at, 37, "");
  PutVolumeTime(out, pvd + 813, newest);
  PutVolumeTime(out, pvd + 830, newest);
  PutNoVolumeTime(out, pvd + 847);
  PutNoVolumeTime(out, pvd + 864);
  out[pvd + 881] = 1;
  const std::size_t terminator = pvd + kSector;
  out[terminator] = static_cast<char>(255);
  std::memcpy(&out[terminator + 1], "CD001", 5);
  out[terminator + 6] = 1;

  // The path tables.
  std::size_t at = 0;
  for (const Directory& d : dirs) {
    const std::string name = d.name.empty() ? std::string(1, '\0') : d.name;
    // Both tables use the same offsets and differ only in the byte order of their numbers.
    const std::size_t l = lTable * kSector + at, m = mTable * kSector + at;
    out[l] = out[m] = static_cast<char>(name.size());
    Put32Le(out, l + 2, d.extent);
    Put32Be(out, m + 2, d.extent);
    // Directory numbers count from 1, so the root, its own parent, writes 1, and a child of the
    // directory at index 3 writes 4.
    Put16Le(out, l + 6, static_cast<std::uint16_t>(d.parent + 1));
    Put16Be(out, m + 6, static_cast<std::uint16_t>(d.parent + 1));
    std::memcpy(&out[l + 8], name.data(), name.size());
    std::memcpy(&out[m + 8], name.data(), name.size());
    at += 8 + name.size() + (name.size() & 1);
  }

  // The directories, then the files' bytes.
  std::size_t fileIndex = 0;
  // Where the search for each directory's next child begins, so children already written are not
  // scanned again.
  std::vector<std::size_t> childIndex(dirs.size(), 0);
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    const Directory& d = dirs[i];
    const Directory& parent = dirs[d.parent];
    std::size_t base = std::size_t{d.extent} * kSector, used = 0;
    // The identifiers of one byte, 0 and 1, stand for the directory itself and its parent; for the
    // root both records point to the root.
    PutRecord(out, base, std::string_view("\0", 1), d.extent, d.bytes, d.modified, true);
    used += RecordSize(1);
    PutRecord(out, base + used, std::string_view("\1", 1), parent.extent, parent.bytes, parent.modified, true);
    used += RecordSize(1);
    for (const FatImageFile* f : sortedOf(*d.entries)) {
      const std::string identifier = Identifier(*f);
      const std::size_t size = RecordSize(identifier.size());
      // What is left of the sector stays zero; a zero length byte tells a reader to go on at the
      // next sector.
      if (used + size > kSector) base += kSector, used = 0;
      if (f->directory) {
        // Its number: the next directory whose parent is this one.
        std::size_t c = std::max(childIndex[i], i + 1);
        while (dirs[c].parent != i || dirs[c].entries != &f->children) ++c;
        // Children were appended in this same sorted order and after their parent, so a forward
        // search finds each one.
        childIndex[i] = c + 1;
        PutRecord(out, base + used, identifier, dirs[c].extent, dirs[c].bytes, f->modified, true);
      } else {
        // The files were listed by the same walk over dirs and sortedOf, so the next one in the
        // list is the file f points to.
        const auto& [file, extent] = files[fileIndex++];
        // An empty file owns no sector, so its record gives 0 instead of a number that belongs to
        // something else.
        PutRecord(out, base + used, identifier, file->content.empty() ? 0 : extent,
                  static_cast<std::uint32_t>(file->content.size()), file->modified, false);
        // An empty file at the very end has an extent equal to totalSectors; out[out.size()] is a
        // valid index for a string, and no bytes are copied.
        std::memcpy(&out[std::size_t{extent} * kSector], file->content.data(), file->content.size());
      }
      used += size;
    }
  }
  *image = std::move(out);
  return Problem();
}

}  // namespace varno
