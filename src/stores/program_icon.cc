#include "stores/program_icon.h"

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace varno {
namespace {

constexpr std::uint32_t kIconType = 3;        // RT_ICON: one image
constexpr std::uint32_t kGroupIconType = 14;  // RT_GROUP_ICON: an icon's list of images
// No real program comes near these: a file beyond them is refused, so that
// its tables cost no more than reading them once.
constexpr std::size_t kMaxResources = 4096;
constexpr std::size_t kMaxImagesInGroup = 64;

// Little-endian numbers at offsets that may lie outside the bytes: a read
// outside gives 0 and marks the reader, so a parse reads its fields and
// checks once.
struct Reader {
  std::string_view bytes;
  bool ok = true;

  bool Has(std::uint64_t at, std::uint64_t size) const {
    return at <= bytes.size() && size <= bytes.size() - at;
  }
  std::uint32_t U8(std::uint64_t at) {
    if (!Has(at, 1)) return Fail();
    return static_cast<std::uint8_t>(bytes[at]);
  }
  std::uint32_t U16(std::uint64_t at) {
    if (!Has(at, 2)) return Fail();
    return U8(at) | U8(at + 1) << 8;
  }
  std::uint32_t U32(std::uint64_t at) {
    if (!Has(at, 4)) return Fail();
    return U16(at) | U16(at + 2) << 16;
  }
  std::uint32_t Fail() {
    ok = false;
    return 0;
  }
};

// An icon or group icon resource: its id when it has a number (a group may
// have a name instead), and its bytes.
struct Resource {
  std::uint32_t type = 0;
  bool numbered = false;
  std::uint32_t id = 0;
  std::string_view data;
};

// The icon resources of an NE program, in the order of its resource table.
// The table follows the NE header at the offset the header gives: an
// alignment shift, then per type its id (0x8000 | number, or 0 at the end),
// a count and four reserved bytes, then that many 12-byte entries (offset
// and length in units of the alignment, flags, id, two words for the
// loader).
std::optional<std::vector<Resource>> NeIconResources(std::string_view program,
                                                     std::uint64_t header) {
  Reader r{program};
  std::uint64_t at = header + r.U16(header + 0x24);
  const std::uint32_t shift = r.U16(at);
  if (!r.ok || shift > 16) return std::nullopt;
  at += 2;
  std::vector<Resource> found;
  std::size_t seen = 0;
  for (;;) {
    const std::uint32_t type = r.U16(at);
    if (!r.ok) return std::nullopt;
    if (type == 0) break;
    const std::uint32_t count = r.U16(at + 2);
    at += 8;
    const bool wanted =
        (type & 0x8000) && ((type & 0x7FFF) == kIconType || (type & 0x7FFF) == kGroupIconType);
    for (std::uint32_t k = 0; k < count; ++k, at += 12) {
      if (++seen > kMaxResources) return std::nullopt;
      const std::uint64_t offset = static_cast<std::uint64_t>(r.U16(at)) << shift;
      const std::uint64_t length = static_cast<std::uint64_t>(r.U16(at + 2)) << shift;
      const std::uint32_t id = r.U16(at + 6);
      if (!r.ok) return std::nullopt;
      if (!wanted) continue;
      if (!r.Has(offset, length)) return std::nullopt;
      found.push_back(Resource{type & 0x7FFF, (id & 0x8000) != 0, id & 0x7FFF,
                               program.substr(offset, length)});
    }
  }
  return found;
}

// The sections of a PE program, to find the file bytes of a relative
// virtual address: only the bytes a section has in the file count.
class PeSections {
 public:
  PeSections(Reader& r, std::uint64_t table, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
      const std::uint64_t at = table + 40 * static_cast<std::uint64_t>(i);
      sections_.push_back(Section{r.U32(at + 12), r.U32(at + 16), r.U32(at + 20)});
    }
  }

  // The file offset of `size` bytes at `rva`, when one section holds them
  // and the file has them.
  std::optional<std::uint64_t> Offset(const Reader& file, std::uint32_t rva,
                                      std::uint32_t size) const {
    for (const Section& s : sections_) {
      if (rva < s.address) continue;
      const std::uint64_t into = rva - s.address;
      if (into > s.rawSize || size > s.rawSize - into) continue;
      if (!file.Has(s.rawOffset + into, size)) return std::nullopt;
      return s.rawOffset + into;
    }
    return std::nullopt;
  }

 private:
  struct Section {
    std::uint32_t address, rawSize, rawOffset;
  };
  std::vector<Section> sections_;
};

// The icon resources of a PE program, in the order of its resource tree.
// The tree lies at the address of the resource data directory (the third of
// the optional header's directories): each directory is 16 bytes with the
// counts of its named and numbered entries at 12 and 14, then 8-byte
// entries (a name offset with the high bit set, or a number; an offset
// with the high bit set for a directory below, else for a data entry).
// Levels: type, name, language; a data entry gives the bytes' address and
// size. Offsets in the tree are from its start.
std::optional<std::vector<Resource>> PeIconResources(std::string_view program,
                                                     std::uint64_t header) {
  Reader r{program};
  const std::uint64_t coff = header + 4;
  const std::uint32_t sectionCount = r.U16(coff + 2);
  const std::uint32_t optionalSize = r.U16(coff + 16);
  const std::uint64_t optional = coff + 20;
  const std::uint32_t magic = r.U16(optional);
  const std::uint64_t directoriesAt = magic == 0x10b ? 96 : magic == 0x20b ? 112 : 0;
  if (!r.ok || directoriesAt == 0) return std::nullopt;
  const std::uint32_t directoryCount = r.U32(optional + directoriesAt - 4);
  if (!r.ok || directoryCount < 3 || directoriesAt + 3 * 8 > optionalSize) return std::nullopt;
  const std::uint32_t treeAddress = r.U32(optional + directoriesAt + 16);
  const std::uint32_t treeSize = r.U32(optional + directoriesAt + 20);
  PeSections sections(r, optional + optionalSize, sectionCount);
  if (!r.ok || treeSize == 0) return std::nullopt;
  const std::optional<std::uint64_t> treeOffset = sections.Offset(r, treeAddress, treeSize);
  if (!treeOffset) return std::nullopt;
  Reader tree{program.substr(*treeOffset, treeSize)};

  std::vector<Resource> found;
  std::size_t seen = 0;
  // The entries of the directory at `at`, each as (name field, offset field).
  using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  auto entries = [&](std::uint64_t at) -> std::optional<Entries> {
    const std::uint64_t count = static_cast<std::uint64_t>(tree.U16(at + 12)) + tree.U16(at + 14);
    if (!tree.ok || seen + count > kMaxResources) return std::nullopt;
    seen += count;
    Entries list;
    for (std::uint64_t k = 0; k < count; ++k) {
      list.emplace_back(tree.U32(at + 16 + 8 * k), tree.U32(at + 20 + 8 * k));
    }
    if (!tree.ok) return std::nullopt;
    return list;
  };
  constexpr std::uint32_t kHigh = 0x80000000u;
  auto types = entries(0);
  if (!types) return std::nullopt;
  for (const auto& [typeName, typeOffset] : *types) {
    if ((typeName & kHigh) || (typeName != kIconType && typeName != kGroupIconType)) continue;
    if (!(typeOffset & kHigh)) return std::nullopt;
    auto names = entries(typeOffset & ~kHigh);
    if (!names) return std::nullopt;
    for (const auto& [name, nameOffset] : *names) {
      if (!(nameOffset & kHigh)) return std::nullopt;
      auto languages = entries(nameOffset & ~kHigh);
      if (!languages) return std::nullopt;
      // The first language's bytes; a directory where the data entry
      // belongs ends the tree here, three levels down.
      if (languages->empty()) continue;
      const std::uint32_t dataEntry = languages->front().second;
      if (dataEntry & kHigh) return std::nullopt;
      const std::uint32_t address = tree.U32(dataEntry);
      const std::uint32_t size = tree.U32(static_cast<std::uint64_t>(dataEntry) + 4);
      if (!tree.ok) return std::nullopt;
      const std::optional<std::uint64_t> offset = sections.Offset(r, address, size);
      if (!offset) return std::nullopt;
      found.push_back(Resource{typeName, !(name & kHigh), name & 0xFFFF,
                               program.substr(*offset, size)});
    }
  }
  return found;
}

// An ICO file of the first group icon among the resources: the group's
// directory (reserved 0, type 1, a count, then 14-byte entries: width,
// height, colours, reserved, planes, bits, size, icon id) becomes the ICO
// directory (the same with a 4-byte offset for the id), followed by the
// images. An entry whose image is missing, or that names an image again,
// is left out.
std::optional<std::string> FirstGroupAsIco(const std::vector<Resource>& resources,
                                           std::size_t limit) {
  const Resource* group = nullptr;
  for (const Resource& res : resources) {
    if (res.type == kGroupIconType) {
      group = &res;
      break;
    }
  }
  if (!group) return std::nullopt;
  Reader r{group->data};
  const std::uint32_t count = r.U16(4);
  if (!r.ok || r.U16(0) != 0 || r.U16(2) != 1 || count == 0 || count > kMaxImagesInGroup ||
      !r.Has(6, 14 * static_cast<std::uint64_t>(count))) {
    return std::nullopt;
  }
  struct Image {
    std::string_view entry;  // the first 8 bytes of the directory entry
    std::string_view data;
  };
  std::vector<Image> images;
  std::set<std::uint32_t> used;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = 6 + 14 * static_cast<std::uint64_t>(i);
    const std::uint32_t id = r.U16(at + 12);
    if (!used.insert(id).second) continue;
    for (const Resource& res : resources) {
      if (res.type == kIconType && res.numbered && res.id == id && !res.data.empty()) {
        images.push_back(Image{group->data.substr(at, 8), res.data});
        break;
      }
    }
  }
  if (images.empty()) return std::nullopt;

  auto put32 = [](std::string& out, std::uint64_t v) {
    for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  std::string ico("\0\0\1\0", 4);
  ico += static_cast<char>(images.size() & 0xFF);
  ico += static_cast<char>(images.size() >> 8);
  std::uint64_t offset = 6 + 16 * images.size();
  for (const Image& image : images) {
    ico += image.entry;
    put32(ico, image.data.size());
    put32(ico, offset);
    offset += image.data.size();
    // Resources may share their bytes: no more comes out than went in.
    if (offset > limit) return std::nullopt;
  }
  for (const Image& image : images) ico += image.data;
  return ico;
}

}  // namespace

std::optional<std::string> ProgramIconAsIco(std::string_view program) {
  Reader r{program};
  if (r.U16(0) != 0x5A4D) return std::nullopt;  // "MZ"
  const std::uint64_t header = r.U32(0x3C);
  const std::uint32_t signature = r.U16(header);
  if (!r.ok) return std::nullopt;
  std::optional<std::vector<Resource>> resources;
  if (signature == 0x454E) {  // "NE"
    resources = NeIconResources(program, header);
  } else if (signature == 0x4550 && r.U16(header + 2) == 0 && r.ok) {  // "PE\0\0"
    resources = PeIconResources(program, header);
  }
  if (!resources) return std::nullopt;
  return FirstGroupAsIco(*resources, program.size() + 6 + 16 * kMaxImagesInGroup);
}

}  // namespace varno
