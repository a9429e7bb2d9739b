// Windows programs built byte by byte for the tests: NE programs (Windows
// 3.x) and PE programs with the icon resources a test gives them.

#ifndef VARNO_TESTS_STORES_WINDOWS_PROGRAM_FILES_H_
#define VARNO_TESTS_STORES_WINDOWS_PROGRAM_FILES_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace varno::windows_files {

inline void Put16(std::string& s, std::size_t at, std::uint32_t v) {
  if (s.size() < at + 2) s.resize(at + 2);
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::size_t at, std::uint32_t v) {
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
inline std::string Group(const std::vector<std::uint32_t>& ids, std::uint32_t type = 1) {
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
inline std::string DosStub() {
  std::string s(0x40, '\0');
  s[0] = 'M';
  s[1] = 'Z';
  Put32(s, 0x3C, 0x40);
  return s;
}

// An NE program whose resource table holds `resources` in this order
// (grouped by type in the order the types first appear), each resource
// padded to 2^shift bytes.
inline std::string NeProgram(const std::vector<Res>& resources, std::uint32_t shift = 0) {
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
inline std::string PeProgram(std::vector<Res> resources) {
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

}  // namespace varno::windows_files

#endif  // VARNO_TESTS_STORES_WINDOWS_PROGRAM_FILES_H_
