// The desktop object store: folder and program objects, described by the
// class, title, setup string and location that the installer's original
// desktop took, made into freedesktop.org entries of the user (never
// system-wide):
//
//   folder on "<WP_DESKTOP>"   a folder on the user's desktop, and a submenu
//                              of the applications menu: a .directory file
//                              under $XDG_DATA_HOME/desktop-directories/ and
//                              a merged menu file under
//                              $XDG_CONFIG_HOME/menus/applications-merged/
//   program in "<folder id>"   a .desktop launcher (Type=Application) in the
//                              folder on the desktop, marked executable, and
//                              one under $XDG_DATA_HOME/applications/ that
//                              the submenu takes in
//
// The setup string is "KEY=VALUE;..." with the keys OBJECTID, ICONFILE
// (folders), EXENAME, STARTUPDIR, PROGTYPE (programs); paths in it are the
// system's paths, turned into host paths by the host layer. PROGTYPE=WIN
// starts the program through wine. Windows icons (ICO), the original
// platform's icons and pointers, and the icon a Windows program carries in
// its own file become PNG files in the user's icon theme
// (icon_theme.h: $XDG_DATA_HOME/icons/hicolor/SIZE/apps/NAME.png, Icon=NAME),
// marked inside as the store's; an icon file in none of these forms, or
// one that cannot be read through the host, leaves the Icon= line out.
// Launchers carry the main category Utility beside their folder's own.
//
// Every file the store writes carries the object's identity, and its name
// is made from it: an object created again with the same identity replaces
// its earlier files (a folder also drops the launchers it held), and a
// second installation makes no second copy. Nothing else is touched.

#ifndef VARNO_STORES_DESKTOP_STORE_H_
#define VARNO_STORES_DESKTOP_STORE_H_

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "text/code_page.h"

namespace varno {

// Creation flags: fail when an object of the identity exists, or replace it.
inline constexpr std::uint32_t kCreateFailIfExists = 0;
inline constexpr std::uint32_t kCreateReplaceIfExists = 1;

// A file or folder a store has written on the host, for the installation
// record.
struct DesktopWrite {
  std::string hostPath;
  bool folder = false;  // a folder the store created (a file otherwise)
};

class DesktopObjectStore {
 public:
  virtual ~DesktopObjectStore() = default;
  // What the store has written since it was last asked, in order.
  virtual std::vector<DesktopWrite> TakeWritten() { return {}; }
  // Creates an object of `objectClass` ("WPFolder", "WPProgram") titled
  // `title` in `location` (a folder's identity in angle brackets). Returns
  // a nonzero handle, or 0 when nothing could be created.
  virtual std::uint32_t CreateObject(std::string_view objectClass, std::string_view title,
                                     std::string_view setup, std::string_view location,
                                     std::uint32_t flags) = 0;
};

// The user's directories that the store writes into (host paths).
struct XdgDirectories {
  std::string desktop;     // XDG_DESKTOP_DIR, or ~/Desktop
  std::string dataHome;    // $XDG_DATA_HOME, or ~/.local/share
  std::string configHome;  // $XDG_CONFIG_HOME, or ~/.config

  // From the environment: HOME, XDG_DATA_HOME, XDG_CONFIG_HOME (relative
  // values ignored) and the XDG_DESKTOP_DIR line of user-dirs.dirs in the
  // configuration directory (then the XDG_DESKTOP_DIR variable). Empty
  // members when HOME is not set and nothing else gives them.
  static XdgDirectories FromEnvironment();
};

// The XDG_DESKTOP_DIR of a user-dirs.dirs text ("$HOME/..." or an absolute
// path in double quotes), or nothing.
std::optional<std::string> DesktopDirFromUserDirs(std::string_view text, std::string_view home);

// The pairs of a setup string, in order. A ';' ends a value only where a
// key (capital letters, digits or '_') and '=' follow, so values may hold
// ';'.
std::vector<std::pair<std::string, std::string>> ParseSetupString(std::string_view setup);

// Desktop entry texts: a value of type string (backslash, line breaks and
// tabs escaped), and one argument of an Exec line, quoted so that blanks
// and the characters the shell treats specially stay part of it.
std::string EscapeDesktopString(std::string_view text);
std::string QuoteExecArgument(std::string_view argument);

class XdgDesktopStore : public DesktopObjectStore {
 public:
  // Titles and identities are in `codePage`, as the script wrote them.
  XdgDesktopStore(Host& host, XdgDirectories directories, const CodePage& codePage)
      : host_(host), dirs_(std::move(directories)), codePage_(codePage) {}

  std::uint32_t CreateObject(std::string_view objectClass, std::string_view title,
                             std::string_view setup, std::string_view location,
                             std::uint32_t flags) override;
  std::vector<DesktopWrite> TakeWritten() override { return std::exchange(written_, {}); }

 private:
  struct Folder {
    std::string identity;  // "<title>"
    std::string slug;      // file-name form of the identity
    std::string title;
    std::string desktopDir;
    std::string icon;      // for Icon=, may be empty
  };
  std::uint32_t CreateFolder(std::string_view title, std::string_view setup,
                             std::string_view location, std::uint32_t flags);
  std::uint32_t CreateProgram(std::string_view title, std::string_view setup,
                              std::string_view location, std::uint32_t flags);
  // The host path of a system path, or empty.
  std::string HostPathOf(std::string_view path);
  // An icon for Icon=: PNG, SVG and XPM files by their path as they are,
  // ICO and OS/2 icons converted into the icon theme and named.
  std::string PrepareIcon(std::string_view systemPath, std::string_view slug);
  // Every file is reached through the host, the user's folders opened as
  // its user folders: nothing below them through a link. OpenFolders makes
  // and opens them; InFolders is the host's path of a host path below
  // one, or empty.
  bool OpenFolders();
  std::string InFolders(const std::string& path) const;
  bool Exists(const std::string& path);
  std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit);
  // The icon a Windows program carries in its file, into the icon theme and
  // named; empty when it carries none.
  std::string ProgramIcon(std::string_view systemPath, std::string_view slug);
  // Puts a PNG icon into the user's icon theme as NAME.png, marked as ours,
  // and returns NAME; empty when it cannot.
  std::string InstallThemeIcon(std::string_view png, const std::string& name);
  // Writes a file whole (noted in written_), and makes a folder (noted when
  // it was not there).
  bool Write(const std::string& path, std::string_view bytes, mode_t mode);
  bool MakeFolder(const std::string& path);
  // Removes the launchers in `directory` that the folder `identity` holds.
  void RemoveLaunchersOf(const std::string& directory, std::string_view identity);

  Host& host_;
  XdgDirectories dirs_;
  const CodePage& codePage_;
  std::vector<DesktopWrite> written_;
  std::map<std::string, Folder> folders_;  // by identity
  std::uint32_t nextHandle_ = 1;
  bool foldersOpen_ = false;
};

}  // namespace varno

#endif  // VARNO_STORES_DESKTOP_STORE_H_
