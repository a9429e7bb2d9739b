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
#include "windows_program_files.h"

namespace varno {
namespace {

using windows_files::DosStub;
using windows_files::Group;
using windows_files::kCursor;
using windows_files::kGroupIcon;
using windows_files::kIcon;
using windows_files::NeProgram;
using windows_files::PeProgram;
using windows_files::Put16;
using windows_files::Put32;
using windows_files::Res;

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
