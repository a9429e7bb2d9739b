#include "stores/desktop_store.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "host/fault_injection_host.h"
#include "os2_icon_files.h"
#include "stores/ico_to_png.h"
#include "stores_fixture.h"
#include "support/host_files.h"
#include "windows_program_files.h"

namespace varno {
namespace {

using testing::ReadHostFile;
using testing::WriteHostFile;

namespace fs = std::filesystem;

// Sorts the names because a directory is listed in no fixed order, while the tests compare whole
// lists and pick entries by position. A missing directory gives an empty list: with an error_code
// the iterator doesn't throw but starts at its end.
std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (auto& entry : fs::directory_iterator(directory, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A 2 x 2 icon of 24 bits a pixel with its mask: red, green / blue, clear.
std::string TinyIco() {
  auto le16 = [](std::string& s, int v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  auto le32 = [&](std::string& s, int v) {
    le16(s, v & 0xFFFF);
    le16(s, (v >> 16) & 0xFFFF);
  };
  std::string dib;
  le32(dib, 40);  // header size
  le32(dib, 2);   // width
  le32(dib, 4);   // height of colours and mask
  le16(dib, 1);   // planes
  le16(dib, 24);  // bits a pixel
  // Six more fields of 4 bytes bring the header to the 40 bytes it states: 4 + 4 + 4 + 2 + 2 + 24.
  for (int i = 0; i < 6; ++i) le32(dib, 0);
  // Colour rows, bottom up, BGR, padded to 4 bytes.
  dib += std::string("\xFF\x00\x00" "\x00\x00\x00" "\x00\x00", 8);  // blue, (clear)
  dib += std::string("\x00\x00\xFF" "\x00\xFF\x00" "\x00\x00", 8);  // red, green
  // Mask rows, bottom up: the bottom right pixel is clear.
  dib += std::string("\x40\x00\x00\x00", 4);
  // The top mask row clears nothing. In the row before it, 0x40 is the second bit from the left,
  // which marks x = 1.
  dib += std::string("\x00\x00\x00\x00", 4);
  std::string ico;
  le16(ico, 0);
  le16(ico, 1);
  le16(ico, 1);
  ico += '\x02';
  ico += '\x02';
  ico += std::string(2, '\0');
  le16(ico, 1);
  le16(ico, 24);
  // The image has 64 bytes: 40 of header, two colour rows of 8 and two mask rows of 4. It starts
  // at 22, after the 6-byte file header and one 16-byte directory entry.
  le32(ico, static_cast<int>(dib.size()));
  le32(ico, 22);
  return ico + dib;
}

// The setup strings an installation hands the store for a folder, and for a
// Windows and a native program in it.
constexpr const char* kFolderSetup =
    "OPEN=ICON;ICONVIEW=FLOWED;ICONFILE=D:\\My Prog\\QVFOLD.ICO;OBJECTID=<Sample Apps>";
// The setup says run.exe while the file on the drive is RUN.EXE, so a launcher with the right path
// shows that the name was matched to the host's case. The backslash that ends STARTUPDIR must not
// show up in the Path= line.
constexpr const char* kRunSetup =
    "PROGTYPE=WIN;NOAUTOCLOSE=NO;EXENAME=D:\\My Prog\\run.exe;STARTUPDIR=D:\\My Prog\\";
constexpr const char* kToolSetup =
    "PROGTYPE=PM;NOAUTOCLOSE=NO;EXENAME=D:\\My Prog\\TOOL.EXE;STARTUPDIR=D:\\My Prog\\";

class DesktopStoreTest : public testing::StoresTest {
 protected:
  void SetUp() override {
    WriteHostFile(DriveD() + "/My Prog/QVFOLD.ICO", TinyIco());
    WriteHostFile(DriveD() + "/My Prog/RUN.EXE", "MZ");
    WriteHostFile(DriveD() + "/My Prog/TOOL.EXE", "");
  }
  std::string Desktop() const { return Home() + "/Desktop"; }
  std::string Data() const { return Home() + "/.local/share"; }
  std::string Config() const { return Home() + "/.config"; }
  // The file of an icon the store named in Icon=, in the user's icon theme
  // (hicolor, any size); empty when there is none.
  std::string ThemeIcon(const std::string& name) const {
    std::error_code error;
    const std::string theme = Data() + "/icons/hicolor";
    for (auto& size : fs::directory_iterator(theme, error)) {
      const fs::path file = size.path() / "apps" / (name + ".png");
      if (fs::exists(file)) return file.string();
    }
    return {};
  }
  // The value of KEY= in a desktop entry's text.
  static std::string Value(const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
  }

  // What an installation hands the store for a folder with two programs.
  void Install(DesktopObjectStore& store, bool withTool = true) {
    // CreateObject returns 0 when it fails. A failed ASSERT leaves this helper but not the test
    // that called it.
    ASSERT_NE(store.CreateObject("WPFolder", "Sample Apps", kFolderSetup, "<WP_DESKTOP>",
                                 kCreateReplaceIfExists),
              0u);
    // The location is the OBJECTID from kFolderSetup, so the folder has to be created first.
    ASSERT_NE(store.CreateObject("WPProgram", "Run it", kRunSetup, "<Sample Apps>",
                                 kCreateReplaceIfExists),
              0u);
    if (withTool) {
      ASSERT_NE(store.CreateObject("WPProgram", "Tool", kToolSetup, "<Sample Apps>",
                                   kCreateReplaceIfExists),
                0u);
    }
  }
};

TEST_F(DesktopStoreTest, AFolderAndItsProgramsBecomeDesktopEntries) {
  WriteHostFile(Desktop() + "/users-own.txt", "mine");
  XdgDesktopStore store(host_, XdgDirectories::FromEnvironment(), CodePage::Default());
  Install(store);

  std::string folder = Desktop() + "/Sample Apps";
  std::vector<std::string> launchers = FilesIn(folder);
  ASSERT_EQ(launchers.size(), 3u);  // two launchers and the folder's .directory
  EXPECT_EQ(launchers[0], ".directory");
  EXPECT_EQ(FilesIn(Data() + "/applications"),
            (std::vector<std::string>{launchers[1], launchers[2]}));
  EXPECT_EQ(ReadHostFile(Desktop() + "/users-own.txt"), "mine");

  std::string run, tool;
  for (const std::string& name : {launchers[1], launchers[2]}) {
    std::string text = ReadHostFile(folder + "/" + name);
    EXPECT_EQ(text, ReadHostFile(Data() + "/applications/" + name));
    struct stat info;
    ASSERT_EQ(stat((folder + "/" + name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0111u) << name;
    (text.find("Name=Run it\n") != std::string::npos ? run : tool) = text;
  }
  const std::string dir = DriveD() + "/My Prog";
  EXPECT_NE(run.find("Type=Application\n"), std::string::npos);
  // The host path in its real case, quoted, through wine for a Windows program.
  EXPECT_NE(run.find("Exec=wine \"" + dir + "/RUN.EXE\"\n"), std::string::npos) << run;
  EXPECT_NE(run.find("Path=" + dir + "\n"), std::string::npos) << run;
  EXPECT_NE(tool.find("Exec=\"" + dir + "/TOOL.EXE\"\n"), std::string::npos) << tool;

  // Beside the folder's own category, a main one, so that menus sorted by
  // category do not put it under "Other".
  EXPECT_NE(run.find("\nCategories=Utility;X-varno-"), std::string::npos) << run;

  // The submenu, with the folder's icon converted to PNG in the user's icon
  // theme (a 2 x 2 image: the theme's smallest size), named by name and
  // marked as the store's; a program with no icon of its own takes it.
  auto directories = FilesIn(Data() + "/desktop-directories");
  ASSERT_EQ(directories.size(), 1u);
  std::string directory = ReadHostFile(Data() + "/desktop-directories/" + directories[0]);
  EXPECT_NE(directory.find("Type=Directory\nVersion=1.0\nName=Sample Apps\n"), std::string::npos);
  const std::string iconName = Value(directory, "Icon");
  ASSERT_EQ(iconName.find('/'), std::string::npos) << iconName;
  const std::string iconFile = ThemeIcon(iconName);
  EXPECT_EQ(iconFile, Data() + "/icons/hicolor/16x16/apps/" + iconName + ".png");
  const std::string png = ReadHostFile(iconFile);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_NE(png.find("X-Varno-Object"), std::string::npos);
  EXPECT_EQ(Value(run, "Icon"), iconName);

  auto menus = FilesIn(Config() + "/menus/applications-merged");
  ASSERT_EQ(menus.size(), 1u);
  std::string menu = ReadHostFile(Config() + "/menus/applications-merged/" + menus[0]);
  EXPECT_NE(menu.find("<Name>Sample Apps</Name>"), std::string::npos);
  EXPECT_NE(menu.find("<Directory>" + directories[0] + "</Directory>"), std::string::npos);
}

TEST_F(DesktopStoreTest, ASecondInstallationReplacesItsEntriesAndMakesNoCopies) {
  {
    XdgDesktopStore store(host_, XdgDirectories::FromEnvironment(), CodePage::Default());
    Install(store);
  }
  auto desktopBefore = FilesIn(Desktop() + "/Sample Apps");
  auto menuBefore = FilesIn(Data() + "/applications");
  // The applications directory is shared with other software, so a launcher the store didn't write
  // must outlast both later installations.
  WriteHostFile(Data() + "/applications/someone-else.desktop", "[Desktop Entry]\n");
  {
    XdgDesktopStore store(host_, XdgDirectories::FromEnvironment(), CodePage::Default());
    Install(store);
  }
  EXPECT_EQ(FilesIn(Desktop() + "/Sample Apps"), desktopBefore);
  auto menuAfter = FilesIn(Data() + "/applications");
  menuBefore.push_back("someone-else.desktop");
  std::sort(menuBefore.begin(), menuBefore.end());
  EXPECT_EQ(menuAfter, menuBefore);
  EXPECT_EQ(FilesIn(Data() + "/desktop-directories").size(), 1u);
  EXPECT_EQ(FilesIn(Config() + "/menus/applications-merged").size(), 1u);

  // A replaced folder drops a program the new installation no longer has.
  {
    XdgDesktopStore store(host_, XdgDirectories::FromEnvironment(), CodePage::Default());
    Install(store, false);
  }
  // What is left is .directory and the launcher of "Run it".
  EXPECT_EQ(FilesIn(Desktop() + "/Sample Apps").size(), 2u);
  // The launcher of "Run it" and the foreign one: the dropped program has to leave the menu as
  // well as the desktop.
  EXPECT_EQ(FilesIn(Data() + "/applications").size(), 2u);
  EXPECT_EQ(ReadHostFile(Data() + "/applications/someone-else.desktop"), "[Desktop Entry]\n");
}

// A link planted at any level the store writes below leads it nowhere:
// nothing is written through it, and what it leads to stays as it was.
TEST_F(DesktopStoreTest, WritesNothingThroughALinkAtAnyLevel) {
  const std::string outside = Home() + "/outside";
  for (const std::string& level :
       {Data() + "/applications", Data() + "/desktop-directories", Data() + "/icons",
        Data() + "/icons/hicolor/16x16/apps", Config() + "/menus/applications-merged",
        Desktop() + "/Sample Apps"}) {
    SCOPED_TRACE(level);
    std::filesystem::remove_all(Home());
    WriteHostFile(outside + "/theirs.desktop", "[Desktop Entry]\nX-Varno-Folder=<Sample Apps>\n");
    std::filesystem::create_directories(std::filesystem::path(level).parent_path());
    std::filesystem::create_symlink(outside, level);
    PosixHost host(scratch_.Drives());
    XdgDesktopStore store(host, XdgDirectories::FromEnvironment(), CodePage::Default());
    store.CreateObject("WPFolder", "Sample Apps", kFolderSetup, "<WP_DESKTOP>",
                       kCreateReplaceIfExists);
    store.CreateObject("WPProgram", "Run it", kRunSetup, "<Sample Apps>", kCreateReplaceIfExists);
    EXPECT_EQ(FilesIn(outside), std::vector<std::string>{"theirs.desktop"});
    EXPECT_TRUE(std::filesystem::is_symlink(level));
    for (const DesktopWrite& w : store.TakeWritten()) {
      EXPECT_NE(w.hostPath.rfind(level, 0), 0u) << w.hostPath;
    }
  }
}

// With each host operation failing in turn, what the store made is what
// it says it wrote (so the installation's record is true), and no
// temporary is left behind.
TEST_F(DesktopStoreTest, EachFailingHostOperationLeavesNothingUnsaid) {
  auto made = [&] {
    std::set<std::string> paths;
    for (const std::string& base : {Desktop(), Data(), Config()}) {
      for (const auto& e : fs::recursive_directory_iterator(base)) paths.insert(e.path().string());
    }
    return paths;
  };
  auto run = [&](FaultInjectionHost& host) {
    fs::remove_all(Home());
    fs::create_directories(Desktop());
    fs::create_directories(Data());
    fs::create_directories(Config());
    XdgDesktopStore store(host, XdgDirectories::FromEnvironment(), CodePage::Default());
    store.CreateObject("WPFolder", "Sample Apps", kFolderSetup, "<WP_DESKTOP>",
                       kCreateReplaceIfExists);
    store.CreateObject("WPProgram", "Run it", kRunSetup, "<Sample Apps>", kCreateReplaceIfExists);
    std::set<std::string> said;
    for (const DesktopWrite& w : store.TakeWritten()) said.insert(w.hostPath);
    return said;
  };
  FaultInjectionHost counting(host_);
  const std::set<std::string> all = run(counting);
  const int operations = counting.operationCount();
  ASSERT_GT(all.size(), 5u);
  for (int n = 1; n <= operations; ++n) {
    SCOPED_TRACE("operation " + std::to_string(n));
    PosixHost posix(scratch_.Drives());
    FaultInjectionHost faulty(posix);
    faulty.FailOperation(n, HostError::kDiskFull);
    const std::set<std::string> said = run(faulty);
    const std::set<std::string> there = made();
    std::set<std::string> unsaid;
    for (const std::string& path : there) {
      if (said.count(path) == 0) unsaid.insert(path);
    }
    EXPECT_TRUE(unsaid.empty()) << ::testing::PrintToString(unsaid) << faulty.failedOperations();
  }
}

// An unknown location is refused for programs and folders alike, and nothing may be written before
// the refusal: the applications directory doesn't even come into being.
TEST_F(DesktopStoreTest, AProgramNeedsItsFolder) {
  XdgDesktopStore store(host_, XdgDirectories::FromEnvironment(), CodePage::Default());
  EXPECT_EQ(store.CreateObject("WPProgram", "Lost", kToolSetup, "<Nowhere>",
                               kCreateReplaceIfExists),
            0u);
  EXPECT_EQ(store.CreateObject("WPFolder", "Nested", "OBJECTID=<Nested>", "<Elsewhere>",
                               kCreateReplaceIfExists),
            0u);
  EXPECT_FALSE(fs::exists(Data() + "/applications"));
}

TEST_F(DesktopStoreTest, IconsOfBothSystemsConvertAndOthersLeaveTheLineOut) {
  using os2_files::ColourImage;
  using os2_files::MonochromeImage;
  using os2_files::Release;
  // An array with a black-and-white icon of 4 x 4 pels and a colour icon
  // of 8 x 8: the colour one is taken.
  const std::vector<std::string> small(4, "BW..");
  const std::vector<std::string> big(8, "RRGG..~~");
  const std::string os2 =
      os2_files::WriteFile({MonochromeImage("IC", Release::kSecond, small),
                            ColourImage("CI", Release::kSecond, 4,
                                        {0x000000, 0xFF0000, 0x00FF00}, {{'R', 1}, {'G', 2}},
                                        big)},
                           true)
          .bytes;
  WriteHostFile(Home() + "/outside/EVIL.ICO", TinyIco());
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> make;
    int width;  // of the PNG; 0: no Icon= line
  } cases[] = {
      {"a Windows icon", [](const std::string& f) { WriteHostFile(f, TinyIco()); }, 2},
      {"an OS/2 icon array", [&](const std::string& f) { WriteHostFile(f, os2); }, 8},
      {"neither", [](const std::string& f) { WriteHostFile(f, "not an icon at all"); }, 0},
      {"a missing file", [](const std::string&) {}, 0},
      {"a link out of the drive",
       [&](const std::string& f) { fs::create_symlink(Home() + "/outside/EVIL.ICO", f); }, 0},
  };
  for (const Case& c : cases) {
    const std::string file = DriveD() + "/My Prog/QVFOLD.ICO";
    fs::remove(file);
    fs::remove_all(Data() + "/desktop-directories");
    c.make(file);
    XdgDesktopStore store(host_, XdgDirectories::FromEnvironment(), CodePage::Default());
    ASSERT_NE(store.CreateObject("WPFolder", "Sample Apps", kFolderSetup, "<WP_DESKTOP>",
                                 kCreateReplaceIfExists),
              0u)
        << c.what;
    auto directories = FilesIn(Data() + "/desktop-directories");
    ASSERT_EQ(directories.size(), 1u) << c.what;
    const std::string entry = ReadHostFile(Data() + "/desktop-directories/" + directories[0]);
    const std::size_t icon = entry.find("Icon=");
    if (c.width == 0) {
      EXPECT_EQ(icon, std::string::npos) << c.what << "\n" << entry;
      continue;
    }
    ASSERT_NE(icon, std::string::npos) << c.what;
    const std::string png = ReadHostFile(ThemeIcon(Value(entry, "Icon")));
    ASSERT_GE(png.size(), 24u) << c.what;
    EXPECT_EQ(png.substr(1, 3), "PNG") << c.what;
    EXPECT_EQ(static_cast<unsigned char>(png[19]), c.width) << c.what;  // IHDR width, low byte
  }
}

// A program with no icon file of its own takes the icon its file carries,
// from an NE or a PE program; one that carries none, the folder's.
TEST_F(DesktopStoreTest, AWindowsProgramBringsTheIconInItsFile) {
  using windows_files::Group;
  using windows_files::kGroupIcon;
  using windows_files::kIcon;
  const std::string icon32 = EncodePng(32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 90));
  const std::vector<windows_files::Res> resources = {{kIcon, 1, icon32},
                                                     {kGroupIcon, 1, Group({1})}};
  struct Case {
    const char* what;
    std::string program;
    bool ownIcon;
  } cases[] = {
      {"an NE program", windows_files::NeProgram(resources, 4), true},
      {"a PE program", windows_files::PeProgram(resources), true},
      {"a program without icon resources", windows_files::PeProgram({}), false},
      {"no Windows program", "#!/bin/sh\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Data() + "/applications");
    WriteHostFile(DriveD() + "/My Prog/RUN.EXE", c.program);
    XdgDesktopStore store(host_, XdgDirectories::FromEnvironment(), CodePage::Default());
    Install(store, false);
    auto launchers = FilesIn(Data() + "/applications");
    ASSERT_EQ(launchers.size(), 1u);
    const std::string run = ReadHostFile(Data() + "/applications/" + launchers[0]);
    auto directories = FilesIn(Data() + "/desktop-directories");
    ASSERT_EQ(directories.size(), 1u);
    const std::string folderIcon =
        Value(ReadHostFile(Data() + "/desktop-directories/" + directories[0]), "Icon");
    const std::string icon = Value(run, "Icon");
    if (!c.ownIcon) {
      EXPECT_EQ(icon, folderIcon);
      continue;
    }
    EXPECT_NE(icon, folderIcon);
    EXPECT_EQ(ThemeIcon(icon), Data() + "/icons/hicolor/32x32/apps/" + icon + ".png");
    const std::string png = ReadHostFile(ThemeIcon(icon));
    EXPECT_EQ(png.substr(0, 33), icon32.substr(0, 33));  // the program's image, marked
    EXPECT_NE(png.find("X-Varno-Object"), std::string::npos);
  }
}

TEST(DesktopEntryText, ExecArgumentsCannotChangeTheCommand) {
  struct Case {
    const char* argument;
    const char* quoted;
  } cases[] = {
      {"/d/My Prog/A.EXE", "\"/d/My Prog/A.EXE\""},
      {"/d/$(rm -rf x)/`id`", "\"/d/\\$(rm -rf x)/\\`id\\`\""},
      {"/d/say \"hi\"\\", "\"/d/say \\\"hi\\\"\\\\\""},
      {"/d/100%/%f", "\"/d/100%%/%%f\""},
      {"/d/a;b&c|d>e", "\"/d/a;b&c|d>e\""},
  };
  // Inside the double quotes a dollar sign, backtick, double quote or backslash gets a backslash,
  // and a percent sign is doubled so that %f isn't taken for a field code. Characters such as ; &
  // | > need nothing beyond the quotes.
  for (const Case& c : cases) EXPECT_EQ(QuoteExecArgument(c.argument), c.quoted) << c.argument;
  // The string escape comes on top: a backslash in a quoted argument is
  // four in the file.
  EXPECT_EQ(EscapeDesktopString(QuoteExecArgument("a\\b")), "\"a\\\\\\\\b\"");
  EXPECT_EQ(EscapeDesktopString("line\nbreak\ttab"), "line\\nbreak\\ttab");
}

// A semicolon ends a value only where another key or the end of the string follows, so the one in
// D:\A;B\X.EXE stays in the path. The final semicolon adds no fourth pair.
TEST(DesktopEntryText, SetupStringsSplitAtTheirKeys) {
  auto pairs = ParseSetupString("PROGTYPE=PM;EXENAME=D:\\A;B\\X.EXE;STARTUPDIR=D:\\A;B\\;");
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"PROGTYPE", "PM"}));
  EXPECT_EQ(pairs[1].second, "D:\\A;B\\X.EXE");
  EXPECT_EQ(pairs[2].second, "D:\\A;B\\");
}

// $HOME becomes the second argument and an absolute path is kept as it is. A missing key or a
// relative path gives no value.
TEST(DesktopEntryText, TheDesktopDirectoryComesFromUserDirs) {
  EXPECT_EQ(DesktopDirFromUserDirs("# c\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/h"),
            "/h/Schreibtisch");
  EXPECT_EQ(DesktopDirFromUserDirs("XDG_DESKTOP_DIR=\"/srv/desk\"\n", "/h"), "/srv/desk");
  EXPECT_FALSE(DesktopDirFromUserDirs("XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/h"));
  EXPECT_FALSE(DesktopDirFromUserDirs("XDG_DESKTOP_DIR=\"relative\"\n", "/h"));
}

TEST_F(DesktopStoreTest, UserDirsNamesTheDesktop) {
  WriteHostFile(Config() + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  EXPECT_EQ(XdgDirectories::FromEnvironment().desktop, Home() + "/Bureau");
}

TEST(IcoToPng, DecodesBitmapsAndPassesPngImagesOn) {
  std::optional<std::string> png = IcoToPng(TinyIco());
  ASSERT_TRUE(png);
  ASSERT_GT(png->size(), 24u);
  EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Width and height in IHDR, each 4 bytes with the high byte first. The length is passed because
  // the text holds zero bytes.
  EXPECT_EQ(png->substr(16, 8), std::string("\0\0\0\x02\0\0\0\x02", 8));  // 2 x 2

  // An ICO whose image is a PNG stream hands that stream on unchanged.
  std::string inner = EncodePng(1, 1, {1, 2, 3, 4});
  std::string ico("\0\0\1\0\1\0\1\1\0\0\1\0\x20\0", 14);
  std::uint32_t size = static_cast<std::uint32_t>(inner.size());
  // The stream's size goes in low byte first, followed by its offset, 0x16 = 22.
  for (int i = 0; i < 4; ++i) ico += static_cast<char>((size >> (8 * i)) & 0xFF);
  ico += std::string("\x16\0\0\0", 4);
  EXPECT_EQ(IcoToPng(ico + inner), inner);

  EXPECT_FALSE(IcoToPng("BA not a windows icon"));
  // 40 bytes hold the 22 of the directory and 18 of the image, so the cut falls inside the bitmap
  // header.
  EXPECT_FALSE(IcoToPng(TinyIco().substr(0, 40)));  // cut short
}

}  // namespace
}  // namespace varno
