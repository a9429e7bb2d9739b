// The icon of a Windows program from its own file: NE programs of Windows
// 3.x and PE programs, built here byte by byte with icon resources, and the
// same files damaged the ways a hostile disk can damage them.

#include "stores/program_icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "stores/ico_to_png.h"

namespace varno {
namespace {

void Put16(std::string& s, std::size_t at, std::uint32_t v) {
  if (s.size() < at + 2) s.resize(at + 2);
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}

struct Res {
  std::uint32_t type;
  std::uint32_t id;  // a number; with kNamed, a name (PE) or a string id (NE)
  std::string data;
  bool named = false;
};

constexpr std::uint32_t kIcon = 3, kGroupIcon = 14, kCursor = 1;

// An icon's group directory: one entry per image id.
std::string Group(const std::vector<std::uint32_t>& ids, std::uint32_t type = 1) {
  std::string g;
  Put16(g, 0, 0);
  Put16(g, 2, type);
  Put16(g, 4, static_cast<std::uint32_t>(ids.size()));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::size_t at = 6 + 14 * i;
    g.resize(at + 14);
    g[at] = g[at + 1] = static_cast<char>(i + 1);  // width, height
    Put16(g, at + 4, 1);                            // planes
    Put16(g, at + 6, 32);                           // bits
    Put32(g, at + 8, 0);                            // size: the resource's own counts
    Put16(g, at + 12, ids[i]);
  }
  return g;
}

// The DOS header every program starts with, its new header at 0x40.
std::string DosStub() {
  std::string s(0x40, '\0');
  s[0] = 'M';
  s[1] = 'Z';
  Put32(s, 0x3C, 0x40);
  return s;
}

// An NE program whose resource table holds `resources` in this order
// (grouped by type in the order the types first appear), each resource
// padded to 2^shift bytes.
std::string NeProgram(const std::vector<Res>& resources, std::uint32_t shift = 0) {
  std::string s = DosStub();
  s.resize(0x80);
  s[0x40] = 'N';
  s[0x41] = 'E';
  Put16(s, 0x40 + 0x24, 0x40);  // the resource table, at 0x80
  std::vector<std::uint32_t> types;
  for (const Res& r : resources) {
    if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
  }
  std::size_t tableSize = 2 + 2;
  for (std::uint32_t t : types) {
    tableSize += 8 + 12 * std::count_if(resources.begin(), resources.end(),
                                        [&](const Res& r) { return r.type == t; });
  }
  const std::uint32_t unit = 1u << shift;
  std::size_t data = (0x80 + tableSize + unit - 1) / unit * unit;
  std::size_t at = 0x80;
  Put16(s, at, shift);
  at += 2;
  std::string blobs;
  for (std::uint32_t t : types) {
    Put16(s, at, 0x8000 | t);
    std::uint32_t count = 0;
    const std::size_t countAt = at + 2;
    Put32(s, at + 4, 0);
    at += 8;
    for (const Res& r : resources) {
      if (r.type != t) continue;
      ++count;
      const std::size_t offset = data + blobs.size();
      const std::size_t length = (r.data.size() + unit - 1) / unit;
      Put16(s, at, static_cast<std::uint32_t>(offset / unit));
      Put16(s, at + 2, static_cast<std::uint32_t>(length));
      Put16(s, at + 4, 0x30);
      Put16(s, at + 6, r.named ? r.id : 0x8000 | r.id);
      Put32(s, at + 8, 0);
      at += 12;
      blobs += r.data;
      blobs.resize(length * unit + (offset - data), '\0');
    }
    Put16(s, countAt, count);
  }
  Put16(s, at, 0);
  s.resize(data, '\0');
  return s + blobs;
}

// A PE program (PE32, one section .rsrc at 0x1000, its bytes at 0x200)
// whose resource tree holds `resources`: types ascending, named entries
// before numbered ones as the format orders them, one language each.
std::string PeProgram(std::vector<Res> resources) {
  std::stable_sort(resources.begin(), resources.end(), [](const Res& a, const Res& b) {
    if (a.type != b.type) return a.type < b.type;
    return a.named && !b.named;
  });
  std::vector<std::uint32_t> types;
  for (const Res& r : resources) {
    if (types.empty() || types.back() != r.type) types.push_back(r.type);
  }
  // Layout: the type directory, a name directory per type, a language
  // directory per resource, a data entry per resource, then the bytes.
  std::string tree;
  std::size_t at = 16 + 8 * types.size();
  std::vector<std::size_t> nameDirs, langDirs, dataEntries, blobs;
  for (std::uint32_t t : types) {
    nameDirs.push_back(at);
    at += 16 + 8 * std::count_if(resources.begin(), resources.end(),
                                 [&](const Res& r) { return r.type == t; });
  }
  for (std::size_t i = 0; i < resources.size(); ++i, at += 24) langDirs.push_back(at);
  for (std::size_t i = 0; i < resources.size(); ++i, at += 16) dataEntries.push_back(at);
  for (const Res& r : resources) {
    blobs.push_back(at);
    at += (r.data.size() + 3) / 4 * 4;
  }
  tree.resize(at, '\0');
  constexpr std::uint32_t kRva = 0x1000;
  Put16(tree, 14, static_cast<std::uint32_t>(types.size()));
  std::size_t next = 0;
  for (std::size_t t = 0; t < types.size(); ++t) {
    Put32(tree, 16 + 8 * t, types[t]);
    Put32(tree, 20 + 8 * t, 0x80000000u | static_cast<std::uint32_t>(nameDirs[t]));
    std::size_t slot = 0, named = 0, numbered = 0;
    for (std::size_t i = 0; i < resources.size(); ++i) {
      if (resources[i].type != types[t]) continue;
      const Res& r = resources[i];
      (r.named ? named : numbered)++;
      const std::size_t entry = nameDirs[t] + 16 + 8 * slot++;
      Put32(tree, entry, r.named ? 0x80000000u | 0x7F00 : r.id);
      Put32(tree, entry + 4, 0x80000000u | static_cast<std::uint32_t>(langDirs[i]));
      Put16(tree, langDirs[i] + 14, 1);
      Put32(tree, langDirs[i] + 16, 0x409);
      Put32(tree, langDirs[i] + 20, static_cast<std::uint32_t>(dataEntries[i]));
      Put32(tree, dataEntries[i], kRva + static_cast<std::uint32_t>(blobs[i]));
      Put32(tree, dataEntries[i] + 4, static_cast<std::uint32_t>(r.data.size()));
      std::copy(r.data.begin(), r.data.end(), tree.begin() + static_cast<long>(blobs[i]));
      ++next;
    }
    Put16(tree, nameDirs[t] + 12, static_cast<std::uint32_t>(named));
    Put16(tree, nameDirs[t] + 14, static_cast<std::uint32_t>(numbered));
  }

  std::string s = DosStub();
  s += std::string("PE\0\0", 4);
  const std::size_t coff = 0x44, optional = coff + 20;
  Put16(s, coff, 0x14c);
  Put16(s, coff + 2, 1);    // sections
  Put16(s, coff + 16, 224); // optional header size
  s.resize(optional + 224, '\0');
  Put16(s, optional, 0x10b);
  Put32(s, optional + 92, 16);
  Put32(s, optional + 96 + 16, kRva);
  Put32(s, optional + 96 + 20, static_cast<std::uint32_t>(tree.size()));
  const std::size_t section = optional + 224;
  s.resize(section + 40, '\0');
  std::copy_n(".rsrc", 5, s.begin() + static_cast<long>(section));
  Put32(s, section + 8, static_cast<std::uint32_t>(tree.size()));
  Put32(s, section + 12, kRva);
  Put32(s, section + 16, static_cast<std::uint32_t>(tree.size()));
  Put32(s, section + 20, 0x200);
  s.resize(0x200, '\0');
  return s + tree;
}

// The image a launcher gets from the program: the PNG of its first group
// icon's best image.
std::optional<std::string> LauncherPng(const std::string& program) {
  std::optional<std::string> ico = ProgramIconAsIco(program);
  if (!ico) return std::nullopt;
  return IcoToPng(*ico);
}

const std::string kSmall = EncodePng(1, 1, {1, 2, 3, 255});
const std::string kLarge = EncodePng(2, 2, std::vector<std::uint8_t>(16, 200));
const std::string kOther = EncodePng(3, 3, std::vector<std::uint8_t>(36, 9));

TEST(ProgramIconTest, TheFirstGroupIconOfNeAndPePrograms) {
  using Build = std::function<std::string(const std::vector<Res>&)>;
  const Build formats[] = {[](const std::vector<Res>& r) { return NeProgram(r); },
                           [](const std::vector<Res>& r) { return PeProgram(r); }};
  struct Case {
    const char* name;
    std::vector<Res> resources;
    std::optional<std::string> png;
  } cases[] = {
      {"one group of two images: the larger",
       {{kIcon, 1, kSmall}, {kIcon, 2, kLarge}, {kGroupIcon, 7, Group({1, 2})}}, kLarge},
      {"the first group, not a later one",
       {{kIcon, 1, kSmall}, {kIcon, 2, kOther}, {kGroupIcon, 5, Group({1})},
        {kGroupIcon, 6, Group({2})}},
       kSmall},
      {"an image the group names twice counts once",
       {{kIcon, 1, kSmall}, {kGroupIcon, 1, Group({1, 1, 1, 1})}}, kSmall},
      {"an image that is missing is left out",
       {{kIcon, 2, kSmall}, {kGroupIcon, 1, Group({9, 2})}}, kSmall},
      {"only missing images: no icon", {{kIcon, 2, kSmall}, {kGroupIcon, 1, Group({9})}},
       std::nullopt},
      {"no group icon", {{kIcon, 1, kSmall}, {kCursor, 1, kSmall}}, std::nullopt},
      {"a cursor group is no icon", {{kIcon, 1, kSmall}, {kGroupIcon, 1, Group({1}, 2)}},
       std::nullopt},
      {"an empty group", {{kIcon, 1, kSmall}, {kGroupIcon, 1, Group({})}}, std::nullopt},
      {"a group cut short", {{kIcon, 1, kSmall}, {kGroupIcon, 1, Group({1}).substr(0, 12)}},
       std::nullopt},
      {"no resources", {}, std::nullopt},
  };
  for (const Build& build : formats) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(LauncherPng(build(c.resources)), c.png);
    }
  }
  // Resources padded to their alignment keep their padding, which the
  // image's own sizes make harmless.
  std::optional<std::string> padded = LauncherPng(NeProgram(
      {{kIcon, 1, kLarge}, {kGroupIcon, 1, Group({1})}}, 4));
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->substr(0, kLarge.size()), kLarge);
  // A PE program's named group icon comes before its numbered ones.
  EXPECT_EQ(LauncherPng(PeProgram({{kIcon, 1, kSmall}, {kIcon, 2, kOther},
                                   {kGroupIcon, 1, Group({1})},
                                   {kGroupIcon, 0, Group({2}), true}})),
            kOther);
}

TEST(ProgramIconTest, NoIconFromWhatIsNoProgram) {
  for (const std::string& bytes :
       {std::string(), std::string("MZ"), std::string("#!/bin/sh\necho tally\n"),
        DosStub(), DosStub() + "LE", DosStub() + std::string("PE\0\1", 4)}) {
    EXPECT_FALSE(ProgramIconAsIco(bytes));
  }
}

// Every offset, count and size in the file is the disk's to choose.
TEST(ProgramIconTest, DamagedProgramsGiveNoIconAndReadNothingOutside) {
  const std::vector<Res> icon = {{kIcon, 1, kLarge}, {kGroupIcon, 1, Group({1})}};
  const std::string ne = NeProgram(icon), pe = PeProgram(icon);
  ASSERT_TRUE(ProgramIconAsIco(ne));
  ASSERT_TRUE(ProgramIconAsIco(pe));
  // The PE tree lies at 0x200: its type directory, one name directory per
  // type (3 and 14), a language directory per resource, then data entries.
  const std::size_t tree = 0x200, iconTypeEntry = tree + 16, names = tree + 32;
  const std::size_t firstData = names + 2 * 24 + 2 * 24;
  struct Case {
    const char* name;
    const std::string* program;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"new header past the end", &ne, [](std::string& s) { Put32(s, 0x3C, 0xFFFFFFF0u); }},
      {"NE: resource table past the end", &ne, [](std::string& s) { Put16(s, 0x64, 0xFFFF); }},
      {"NE: an alignment shift past 16", &ne, [](std::string& s) { Put16(s, 0x80, 17); }},
      {"NE: a resource that the shift puts past the end", &ne,
       [](std::string& s) { Put16(s, 0x80, 16); }},
      {"NE: a resource past the end", &ne,
       [](std::string& s) { Put16(s, 0x80 + 2 + 8, 0xFFFF); }},
      {"NE: a count running past the table", &ne,
       [](std::string& s) { Put16(s, 0x80 + 2 + 2, 0xFFFF); }},
      {"NE: no end of the table", &ne,
       [](std::string& s) { s.resize(0x80 + 2 + 8 + 12); }},
      {"PE: no resource directory", &pe,
       [](std::string& s) { Put32(s, 0x44 + 20 + 92, 2); }},
      {"PE: an optional header too short for it", &pe,
       [](std::string& s) { Put16(s, 0x44 + 16, 100); }},
      {"PE: a tree outside every section", &pe,
       [](std::string& s) { Put32(s, 0x44 + 20 + 96 + 16, 0x9000); }},
      {"PE: a section's bytes past the end", &pe,
       [](std::string& s) { Put32(s, 0x44 + 20 + 224 + 20, 0x7FFFFFFF); }},
      {"PE: a type directory that counts 65535 entries", &pe,
       [tree](std::string& s) { Put16(s, tree + 14, 0xFFFF); }},
      {"PE: a type whose directory is the root again", &pe,
       [iconTypeEntry](std::string& s) { Put32(s, iconTypeEntry + 4, 0x80000000u); }},
      {"PE: a directory past the tree", &pe,
       [iconTypeEntry](std::string& s) { Put32(s, iconTypeEntry + 4, 0x8FFFFFF0u); }},
      {"PE: a data entry where a directory is", &pe,
       [iconTypeEntry](std::string& s) { Put32(s, iconTypeEntry + 4, 0x10); }},
      {"PE: bytes outside every section", &pe,
       [firstData](std::string& s) { Put32(s, firstData, 0x40); }},
      {"PE: a size past the section", &pe,
       [firstData](std::string& s) { Put32(s, firstData + 4, 0xFFFFFFFFu); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = *c.program;
    c.damage(damaged);
    EXPECT_FALSE(ProgramIconAsIco(damaged));
  }
  // Cut anywhere before the icon's last byte, a file gives none.
  for (const std::string* program : {&ne, &pe}) {
    const std::size_t end = program->rfind(kLarge) + kLarge.size();
    for (std::size_t size = 0; size < end; ++size) {
      EXPECT_FALSE(ProgramIconAsIco(program->substr(0, size))) << size;
    }
  }
}

// A group that names one image's bytes under 64 ids gives no icon larger
// than the file: a small file must not make a large icon.
TEST(ProgramIconTest, SharedBytesDoNotMultiply) {
  std::vector<Res> resources = {{kIcon, 1, std::string(20000, 'x')}};
  std::vector<std::uint32_t> ids = {1};
  for (std::uint32_t id = 2; id <= 64; ++id) {
    resources.push_back({kIcon, id, "y"});
    ids.push_back(id);
  }
  resources.push_back({kGroupIcon, 1, Group(ids)});
  std::string pe = PeProgram(resources);
  ASSERT_TRUE(ProgramIconAsIco(pe));
  // The data entries follow the type directory (two types), the icons'
  // name directory (64 entries), the groups' (one) and 65 language
  // directories; each icon's entry now points at the first one's bytes.
  const std::size_t firstData = 0x200 + 32 + (16 + 64 * 8) + (16 + 8) + 65 * 24;
  const std::string first = pe.substr(firstData, 8);
  for (std::size_t i = 1; i < 64; ++i) pe.replace(firstData + 16 * i, 8, first);
  EXPECT_FALSE(ProgramIconAsIco(pe));
}

}  // namespace
}  // namespace varno
