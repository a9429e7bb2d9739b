/*
 * Turns folder and program objects into freedesktop menu files, launchers and icons. CreateObject
 * passes each object to CreateFolder or CreateProgram, which read the setup string, prepare an
 * icon and write the files below the user's desktop, data and configuration directories. A folder
 * has to be made before its programs, because CreateProgram looks it up in folders_ and takes its
 * slug, directory and icon from there. What Write and MakeFolder put on the disk is noted in
 * written_, and a creation that fails or is refused gives the handle 0.
 */
#include "stores/desktop_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "stores/ico_to_png.h"
#include "stores/os2_icon_to_png.h"
#include "text/ascii.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kIdentityKey = "X-Varno-Object";
constexpr std::string_view kFolderKey = "X-Varno-Folder";

// A relative value is treated like an unset one, so that no file lands below whatever directory
// happens to be current.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

std::string XmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // XML 1.0 does not allow most control characters even when escaped, so they are dropped;
        // line breaks go too. The cast keeps UTF-8 bytes from 0x80 up, which are negative where
        // char is signed.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

// A file-name form of an identity: readable letters and digits, and a hash
// of the exact identity so that different identities never share a name.
std::string Slug(std::string_view identity, std::string_view shown) {
  // Letters are lowered, and a run of other characters becomes one hyphen, with none at either
  // end: "My  Game!" gives "my-game". The result therefore never holds two hyphens in a row.
  std::string readable;
  for (char c : shown) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum) {
      readable += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else if (!readable.empty() && readable.back() != '-') {
      readable += '-';
    }
    if (readable.size() >= 32) break;
  }
  while (!readable.empty() && readable.back() == '-') readable.pop_back();
  // Eight hexadecimal digits and the closing null.
  char hash[9];
  // The hash is taken from the identity, not from the shown text, so two objects with the same
  // title but different identities get different hashes as a rule.
  std::snprintf(hash, sizeof hash, "%08x", Fnv1a(identity));
  return "varno-" + (readable.empty() ? std::string() : readable + "-") + hash;
}
std::string Slug(std::string_view identity) { return Slug(identity, identity); }

// A folder title as the name of a directory on the desktop.
std::string DirectoryName(const CodePage& page, std::string_view title) {
  std::string name;
  for (char c : page.ToUtf8(title)) {
    // A slash would make a path of two levels, so "Tools/Games" becomes "Tools-Games".
    if (c == '/') c = '-';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    name += c;
  }
  // An empty name, "." or ".." would mean the desktop itself or its parent; with the underscore
  // each is an ordinary name.
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name;
}

// The first match wins. A missing key and an empty value give the same result, so callers test
// only for empty.
std::string Lookup(const std::vector<std::pair<std::string, std::string>>& pairs,
                   std::string_view key) {
  for (const auto& [k, v] : pairs) {
    if (EqualsIgnoringAsciiCase(k, key)) return v;
  }
  return {};
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  // The length is compared first, as the subtraction would wrap round for a text shorter than the
  // suffix.
  return text.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// Writes the file through a temporary beside it, so that a reader never
// sees half of it and a failure leaves the earlier file.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, mode_t mode) {
  // The temporary stands in the same directory, so the rename stays within one file system and
  // replaces the target in one step.
  std::string temporary = path + ".varno-new";
  // A leftover from an earlier run is emptied, but a symbolic link of that name is refused. The
  // file stays private to the user until its content is complete.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    // write may take only part of the bytes; the rest is offered again in the next round.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      ok = false;
    } else {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // fchmod sets the exact mode, which a mode given to open would not, because the umask cuts it
  // down.
  if (ok) ok = ::fchmod(fd, mode) == 0;
  // close can report a write error that came late, so its result counts before the rename.
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

std::optional<std::string> ReadHostFile(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  // The last block is usually short: read then fails, but gcount still tells how many bytes came.
  // A file over the limit gives nothing, not a cut text.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > limit) return std::nullopt;
  }
  return bytes;
}

// Whether a desktop entry text holds the line KEY=VALUE.
bool HasLine(std::string_view text, std::string_view key, std::string_view value) {
  std::string line = std::string(key) + "=" + std::string(value);
  std::size_t at = 0;
  // A hit counts only as a whole line, so "K=ab" is not found in "K=abc" or "XK=ab". The search
  // then goes on behind the hit.
  while ((at = text.find(line, at)) != std::string_view::npos) {
    bool starts = at == 0 || text[at - 1] == '\n';
    std::size_t end = at + line.size();
    bool ends = end == text.size() || text[end] == '\n' || text[end] == '\r';
    if (starts && ends) return true;
    at = end;
  }
  return false;
}

// Removes the launchers in `directory` that belong to the folder
// `identity` (as their marker line says); other files stay.
void RemoveLaunchersOf(const CodePage& page, const std::string& directory,
                       std::string_view identity) {
  std::error_code error;
  // The marker must be converted and escaped exactly as LauncherText writes it, or no launcher
  // would match.
  std::string marker = EscapeDesktopString(page.ToUtf8(identity));
  // Errors go to `error`, so a directory that is missing or unreadable ends the loop without an
  // exception.
  for (fs::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    const fs::path& path = it->path();
    if (path.extension() != ".desktop" || !it->is_regular_file(error)) continue;
    std::optional<std::string> text = ReadHostFile(path.string(), 1 << 20);
    if (text && HasLine(*text, kFolderKey, marker)) fs::remove(path, error);
  }
}

std::string LauncherText(const CodePage& page, std::string_view title, const std::string& exec,
                         const std::string& workingDir, const std::string& icon,
                         const std::string& category, std::string_view folderIdentity,
                         std::string_view identity) {
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + EscapeDesktopString(page.ToUtf8(title)) + "\n";
  // Exec is escaped twice: QuoteExecArgument has quoted it for the command line, and this adds the
  // escaping of a desktop entry value. A '$' in a path thus stands in the file as two backslashes
  // and '$'.
  text += "Exec=" + EscapeDesktopString(exec) + "\n";
  if (!workingDir.empty()) text += "Path=" + EscapeDesktopString(workingDir) + "\n";
  if (!icon.empty()) text += "Icon=" + EscapeDesktopString(icon) + "\n";
  text += "Terminal=false\n";
  text += "Categories=" + category + ";\n";
  // The two marker lines tie the launcher to its folder and its object; RemoveLaunchersOf finds it
  // again by the first.
  text += std::string(kFolderKey) + "=" + EscapeDesktopString(page.ToUtf8(folderIdentity)) + "\n";
  text += std::string(kIdentityKey) + "=" + EscapeDesktopString(page.ToUtf8(identity)) + "\n";
  return text;
}

// The bytes of a file on the drives, read through the host (so a name that
// leads out of its drive reads nothing), or nothing beyond `limit`.
std::optional<std::string> ReadDriveFile(Host& host, std::string_view path, std::size_t limit) {
  int handle = -1;
  if (host.Open(path, OpenMode::kReadOnly, &handle) != HostError::kNone) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  bool ok = true;
  for (;;) {
    std::size_t done = 0;
    // A read error and a file over the limit both leave through the end of the loop, so that the
    // handle is closed in either case.
    if (host.Read(handle, buffer, sizeof buffer, &done) != HostError::kNone) ok = false;
    if (!ok || done == 0) break;
    bytes.append(buffer, done);
    if (bytes.size() > limit) ok = false;
  }
  host.Close(handle);
  if (!ok) return std::nullopt;
  return bytes;
}

}  // namespace

// Reads the shell-like lines of user-dirs.dirs without running a shell. Lines that do not fit are
// passed over, and the last valid one wins, as it would in a shell.
std::optional<std::string> DesktopDirFromUserDirs(std::string_view text, std::string_view home) {
  std::istringstream in{std::string(text)};
  std::string line;
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    std::string_view rest = line;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    // The key must open the line, so a line commented out with '#' does not count.
    if (rest.substr(0, kKey.size()) != kKey) continue;
    rest.remove_prefix(kKey.size());
    if (rest.size() < 2 || rest.front() != '"') continue;
    std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string_view value = rest.substr(1, close - 1);
    // The character after "$HOME" is checked so that "$HOMEWORK/x" is not taken for it. With the
    // home "/home/user", "$HOME/Desk" gives "/home/user/Desk".
    if (value.substr(0, 5) == "$HOME" && (value.size() == 5 || value[5] == '/')) {
      if (home.empty()) continue;
      found = std::string(home) + std::string(value.substr(5));
    } else if (!value.empty() && value.front() == '/') {
      found = std::string(value);
    }
  }
  return found;
}

// For the data and configuration directories the variable comes before the default below HOME. For
// the desktop, user-dirs.dirs comes first, then the variable, then HOME/Desktop. Without HOME and
// the variables the fields stay empty, and CreateObject then creates nothing.
XdgDirectories XdgDirectories::FromEnvironment() {
  XdgDirectories dirs;
  std::string home = AbsoluteEnv("HOME");
  dirs.dataHome = AbsoluteEnv("XDG_DATA_HOME");
  if (dirs.dataHome.empty() && !home.empty()) dirs.dataHome = home + "/.local/share";
  dirs.configHome = AbsoluteEnv("XDG_CONFIG_HOME");
  if (dirs.configHome.empty() && !home.empty()) dirs.configHome = home + "/.config";
  if (!dirs.configHome.empty()) {
    if (auto text = ReadHostFile(dirs.configHome + "/user-dirs.dirs", 1 << 16)) {
      if (auto desktop = DesktopDirFromUserDirs(*text, home)) dirs.desktop = *desktop;
    }
  }
  if (dirs.desktop.empty()) dirs.desktop = AbsoluteEnv("XDG_DESKTOP_DIR");
  if (dirs.desktop.empty() && !home.empty()) dirs.desktop = home + "/Desktop";
  return dirs;
}

std::vector<std::pair<std::string, std::string>> ParseSetupString(std::string_view setup) {
  // Keys consist of capitals, digits and underscores only; the length returned includes the '='.
  auto keyAt = [&](std::size_t at) -> std::size_t {  // length of "KEY=" at `at`, or 0
    std::size_t i = at;
    while (i < setup.size() && ((setup[i] >= 'A' && setup[i] <= 'Z') ||
                                (setup[i] >= '0' && setup[i] <= '9') || setup[i] == '_')) {
      ++i;
    }
    return (i > at && i < setup.size() && setup[i] == '=') ? i + 1 - at : 0;
  };
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t at = 0;
  while (at < setup.size()) {
    std::size_t keyLength = keyAt(at);
    if (keyLength == 0) {  // not a pair: pass over up to the next ';'
      std::size_t semicolon = setup.find(';', at);
      if (semicolon == std::string_view::npos) break;
      at = semicolon + 1;
      continue;
    }
    std::string key(setup.substr(at, keyLength - 1));
    std::size_t valueStart = at + keyLength;
    std::size_t end = valueStart;
    // A semicolon ends the value only at the end of the text or before another key.
    // "ICONFILE=A;B.ICO;PROGTYPE=WIN;" gives ICONFILE "A;B.ICO", because "B.ICO" is no key, and
    // PROGTYPE "WIN".
    for (;; ++end) {
      end = setup.find(';', end);
      if (end == std::string_view::npos || end + 1 == setup.size() || keyAt(end + 1) != 0) break;
    }
    if (end == std::string_view::npos) end = setup.size();
    pairs.emplace_back(std::move(key), std::string(setup.substr(valueStart, end - valueStart)));
    at = end + 1;
  }
  return pairs;
}

// Keeps a value on one line: a raw line break in a title would otherwise start a new key in the
// entry.
std::string EscapeDesktopString(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::string QuoteExecArgument(std::string_view argument) {
  // Inside double quotes the characters " ` $ \ take a backslash; a '%'
  // is doubled so that it is no field code. Every argument is quoted, so no
  // blank or shell character can split or change the command.
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // Doubling is done by adding one '%' before the usual one: the argument 50%$x becomes
    // "50%%\$x", quotes included.
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

std::string XdgDesktopStore::HostPathOf(std::string_view path) {
  std::string hostPath;
  if (path.empty() || host_.HostPath(path, &hostPath) != HostError::kNone) return {};
  return hostPath;
}

bool XdgDesktopStore::Write(const std::string& path, std::string_view bytes, mode_t mode) {
  // Only a file that really was replaced is noted.
  if (!WriteFileReplacing(path, bytes, mode)) return false;
  written_.push_back(DesktopWrite{path, false});
  return true;
}

bool XdgDesktopStore::MakeFolder(const std::string& path) {
  // Each level made inside one of the user's directories is noted, top
  // down; the directories themselves are the user's.
  auto inside = [this](const std::string& level) {
    // The test for '/' keeps "/home/user/Desktop2" from counting as inside "/home/user/Desktop",
    // and the length test leaves out the base directory itself.
    for (const std::string* base : {&dirs_.desktop, &dirs_.dataHome, &dirs_.configHome}) {
      if (!base->empty() && level.size() > base->size() + 1 &&
          level.compare(0, base->size(), *base) == 0 && level[base->size()] == '/') {
        return true;
      }
    }
    return false;
  };
  std::error_code error;
  // Stops at each slash and at the end: "/a/b/c" is made as "/a", "/a/b", "/a/b/c". Starting at 1
  // passes over the root.
  for (std::size_t slash = 1; slash <= path.size(); ++slash) {
    if (slash != path.size() && path[slash] != '/') continue;
    const std::string level = path.substr(0, slash);
    if (fs::is_directory(level, error)) continue;
    // The second test accepts a directory that another process made between the check and the
    // creation.
    if (!fs::create_directory(level, error) && !fs::is_directory(level, error)) return false;
    if (inside(level)) written_.push_back(DesktopWrite{level, true});
  }
  return fs::is_directory(path, error);
}

// Returns the host path of an icon that desktops can show, or an empty text, on which the callers
// fall back to another icon or none. Images in PNG, SVG or XPM are used where they are; others are
// converted to a PNG named after the slug, so replacing an object replaces its icon too.
std::string XdgDesktopStore::PrepareIcon(std::string_view systemPath, std::string_view slug) {
  std::string hostPath = HostPathOf(systemPath);
  if (hostPath.empty() || host_.IsDirectory(systemPath)) return {};
  if (EndsWithIgnoringCase(hostPath, ".png") || EndsWithIgnoringCase(hostPath, ".svg") ||
      EndsWithIgnoringCase(hostPath, ".xpm")) {
    FileStatus3 info;
    return host_.QueryPathInfo(systemPath, &info) == HostError::kNone ? hostPath : std::string();
  }
  // Windows icons and the original platform's icons and pointers, told
  // apart by their first bytes.
  std::optional<std::string> icon = ReadDriveFile(host_, systemPath, 4 << 20);
  if (!icon) return {};
  std::optional<std::string> png = IcoToPng(*icon);
  if (!png) png = Os2IconToPng(*icon);
  if (!png) return {};
  std::string directory = dirs_.dataHome + "/varno/icons";
  std::string target = directory + "/" + std::string(slug) + ".png";
  if (!MakeFolder(directory) || !Write(target, *png, 0644)) return {};
  return target;
}

std::uint32_t XdgDesktopStore::CreateObject(std::string_view objectClass, std::string_view title,
                                            std::string_view setup, std::string_view location,
                                            std::uint32_t flags) {
  // All three are required at the start, since a folder writes into each of them and would
  // otherwise be left half made.
  if (dirs_.desktop.empty() || dirs_.dataHome.empty() || dirs_.configHome.empty()) return 0;
  if (objectClass == "WPFolder") return CreateFolder(title, setup, location, flags);
  if (objectClass == "WPProgram") return CreateProgram(title, setup, location, flags);
  return 0;
}

std::uint32_t XdgDesktopStore::CreateFolder(std::string_view title, std::string_view setup,
                                            std::string_view location, std::uint32_t flags) {
  // Folders are made only directly on the desktop, so one folder cannot be placed in another.
  if (location != "<WP_DESKTOP>" || title.empty()) return 0;
  auto pairs = ParseSetupString(setup);
  Folder folder;
  folder.identity = Lookup(pairs, "OBJECTID");
  // Without an OBJECTID the title in angle brackets serves, so a folder "Tools" is found by
  // programs under the location "<Tools>".
  if (folder.identity.empty()) folder.identity = "<" + std::string(title) + ">";
  folder.slug = Slug(folder.identity);
  folder.title = std::string(title);
  folder.desktopDir = dirs_.desktop + "/" + DirectoryName(codePage_, title);

  std::string directoryFile = dirs_.dataHome + "/desktop-directories/" + folder.slug + ".directory";
  std::string menuFile =
      dirs_.configHome + "/menus/applications-merged/" + folder.slug + ".menu";
  std::error_code error;
  // The menu file shows a folder from an earlier run, folders_ one from this run. Without the
  // replace flag either refuses the creation before anything is written.
  bool exists = fs::exists(menuFile, error) || folders_.count(folder.identity) != 0;
  if (exists && (flags & kCreateReplaceIfExists) == 0) return 0;

  if (!MakeFolder(folder.desktopDir)) return 0;
  if (!MakeFolder(dirs_.dataHome + "/desktop-directories") ||
      !MakeFolder(dirs_.configHome + "/menus/applications-merged") ||
      !MakeFolder(dirs_.dataHome + "/applications")) {
    return 0;
  }
  // Replacing a folder drops the launchers it held before.
  RemoveLaunchersOf(codePage_, folder.desktopDir, folder.identity);
  RemoveLaunchersOf(codePage_, dirs_.dataHome + "/applications", folder.identity);

  folder.icon = PrepareIcon(Lookup(pairs, "ICONFILE"), folder.slug);

  std::string name = EscapeDesktopString(codePage_.ToUtf8(title));
  std::string directoryText = "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" + name + "\n";
  if (!folder.icon.empty()) directoryText += "Icon=" + EscapeDesktopString(folder.icon) + "\n";
  directoryText += std::string(kIdentityKey) + "=" +
                   EscapeDesktopString(codePage_.ToUtf8(folder.identity)) + "\n";
  if (!Write(directoryFile, directoryText, 0644)) return 0;

  // The menu is merged into the Applications menu and takes in the launchers of the category "X-"
  // and the slug, which CreateProgram writes into each of them. The XML comment holds the slug and
  // not the identity, as two hyphens in a row are not allowed there.
  std::string menuText =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
      "<!-- " + std::string(kIdentityKey) + " " + XmlEscape(Slug(folder.identity)) + " -->\n"
      "<Menu>\n"
      "  <Name>Applications</Name>\n"
      "  <Menu>\n"
      "    <Name>" + XmlEscape(codePage_.ToUtf8(title)) + "</Name>\n"
      "    <Directory>" + folder.slug + ".directory</Directory>\n"
      "    <Include>\n"
      "      <Category>X-" + folder.slug + "</Category>\n"
      "    </Include>\n"
      "  </Menu>\n"
      "</Menu>\n";
  if (!Write(menuFile, menuText, 0644)) return 0;

  // The folder's own icon for file managers that read .directory files; a
  // .directory file that is not ours stays as it is.
  std::string folderInfo = folder.desktopDir + "/.directory";
  // A file that is there but cannot be read, or is over the limit, gives no text and so is not
  // taken for ours.
  std::optional<std::string> existing = ReadHostFile(folderInfo, 1 << 16);
  if (!folder.icon.empty() &&
      (!fs::exists(folderInfo, error) ||
       (existing && HasLine(*existing, kIdentityKey, EscapeDesktopString(codePage_.ToUtf8(folder.identity)))))) {
    Write(folderInfo, directoryText, 0644);
  }

  // The folder is entered only after its directory and menu files are written, so programs cannot
  // be added to a folder that failed.
  folders_[folder.identity] = folder;
  return nextHandle_++;
}

std::uint32_t XdgDesktopStore::CreateProgram(std::string_view title, std::string_view setup,
                                             std::string_view location, std::uint32_t flags) {
  // The location must equal the folder's identity exactly, capitals included.
  auto found = folders_.find(std::string(location));
  if (found == folders_.end() || title.empty()) return 0;
  const Folder& folder = found->second;
  auto pairs = ParseSetupString(setup);

  std::string exe = Lookup(pairs, "EXENAME");
  std::string exeHost = HostPathOf(exe);
  if (exeHost.empty()) return 0;
  // Stays empty without a STARTUPDIR; the launcher then gets no Path line.
  std::string workingDir = HostPathOf(Lookup(pairs, "STARTUPDIR"));
  while (workingDir.size() > 1 && workingDir.back() == '/') workingDir.pop_back();

  std::string programType = Lookup(pairs, "PROGTYPE");
  bool windows = EqualsIgnoringAsciiCase(programType, "WIN") ||
                 EqualsIgnoringAsciiCase(programType, "SEPARATEWIN");
  // Windows programs are started through wine, with the path as its one argument; others are
  // started directly.
  std::string exec = windows ? "wine " + QuoteExecArgument(exeHost) : QuoteExecArgument(exeHost);

  // Its icon: ICONFILE, else an .ICO of the program's name beside it, else
  // the folder's.
  std::string identity = Lookup(pairs, "OBJECTID");
  // The folder's identity is part of the default, so the same title in two folders gives two
  // objects.
  if (identity.empty()) identity = folder.identity + std::string(title);
  // substr(6) drops the second "varno-", as the folder's slug already starts with it.
  std::string slug = folder.slug + "-" + Slug(identity, title).substr(6);
  std::string icon = PrepareIcon(Lookup(pairs, "ICONFILE"), slug);
  if (icon.empty()) {
    std::size_t dot = exe.rfind('.');
    std::size_t slash = exe.find_last_of("\\/");
    // The dot must come after the last separator: "C:\APP\RUN.EXE" leads to "C:\APP\RUN.ICO",
    // while the dot in "C:\APP.V2\RUN" is part of a directory and is passed over.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      icon = PrepareIcon(exe.substr(0, dot) + ".ICO", slug);
    }
  }
  if (icon.empty()) icon = folder.icon;

  std::string fileName = slug + ".desktop";
  std::string onDesktop = folder.desktopDir + "/" + fileName;
  std::string inMenu = dirs_.dataHome + "/applications/" + fileName;
  std::error_code error;
  // The menu's launcher decides whether the program exists, so one that the user deleted from the
  // desktop folder still counts.
  if ((flags & kCreateReplaceIfExists) == 0 && fs::exists(inMenu, error)) return 0;

  std::string text = LauncherText(codePage_, title, exec, workingDir, icon, "X-" + folder.slug,
                                  folder.identity, identity);
  if (!Write(inMenu, text, 0644)) return 0;
  // The copy on the desktop is made executable, because many file managers start a launcher there
  // only with that permission; the menu does not need it.
  if (!Write(onDesktop, text, 0755)) return 0;
  return nextHandle_++;
}

}  // namespace varno
