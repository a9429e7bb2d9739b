/*
 * Creates folder and program objects as freedesktop files: directories and launchers on the
 * desktop, and menu, .directory, launcher and icon files in the user's data and configuration
 * folders. CreateObject opens those folders with the host and passes the request to CreateFolder
 * or CreateProgram. A folder has to come first, because a program finds its folder by identity in
 * folders_ and takes its slug, directory and fallback icon from there. New files go through Write
 * and new directories through MakeFolder, which note them in written_. Marker lines in the files
 * let a later replacement recognise what belongs to a folder.
 */
#include "stores/desktop_store.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/host_io.h"
#include "stores/ico_to_png.h"
#include "stores/icon_theme.h"
#include "stores/os2_icon_to_png.h"
#include "stores/program_icon.h"
#include "text/ascii.h"

namespace varno {
namespace {

// Marks a file with the identity of its object. CreateFolder looks for it before it replaces a
// .directory file on the desktop.
constexpr std::string_view kIdentityKey = "X-Varno-Object";
// Names the folder that a launcher belongs to. RemoveLaunchersOf finds launchers by this line, so
// with another key it would pass over those already on disk.
constexpr std::string_view kFolderKey = "X-Varno-Folder";
// A freedesktop main category beside the folder's own, so that menus that
// sort by category show the launcher somewhere but "Other".
constexpr std::string_view kMainCategory = "Utility";
// The largest program whose icon is read from its file.
constexpr std::size_t kMostProgramBytes = 16 << 20;

// An unset, empty or relative value gives an empty string, which callers treat as not set.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

// Besides the five reserved characters this drops control characters other than the tab, most of
// which XML 1.0 forbids even when escaped. Line ends go with them. The unsigned cast keeps the
// bytes of UTF-8 letters.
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
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

// A file-name form of an identity: readable letters and digits, and a hash
// of the exact identity so that different identities never share a name.
std::string Slug(std::string_view identity, std::string_view shown) {
  const std::string readable = ReadableSlug(shown, 32);
  // Eight hex digits and the terminating zero.
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08x", Fnv1a(identity));
  // CreateProgram cuts the first six characters, "varno-", off a slug, so a change of this prefix
  // must be made there too.
  return "varno-" + (readable.empty() ? std::string() : readable + "-") + hash;
}
std::string Slug(std::string_view identity) { return Slug(identity, identity); }

// A folder title as the name of a directory on the desktop.
std::string DirectoryName(const CodePage& page, std::string_view title) {
  // A '/' would split the name into two levels, so "A/B" becomes "A-B"; control characters are
  // dropped.
  std::string name;
  for (char c : page.ToUtf8(title)) {
    if (c == '/') c = '-';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    name += c;
  }
  // An empty name or "." would mean the desktop itself and ".." its parent; the underscore makes
  // them "_", "_." and "_..", which are ordinary names.
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name;
}

// The first of several equal keys wins. A missing key and an empty value both give an empty
// string.
std::string Lookup(const std::vector<std::pair<std::string, std::string>>& pairs,
                   std::string_view key) {
  for (const auto& [k, v] : pairs) {
    if (EqualsIgnoringAsciiCase(k, key)) return v;
  }
  return {};
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  // The size is compared first because the subtraction would wrap around for a text shorter than
  // the suffix.
  return text.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

std::optional<std::string> ReadHostFile(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  // The last, partly filled read fails but still has a count, so its bytes are appended before the
  // loop ends. A file of exactly `limit` bytes is accepted, one byte more gives nothing.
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
  while ((at = text.find(line, at)) != std::string_view::npos) {
    // The match must fill a whole line, so a longer key that ends the same way or a longer value
    // that starts the same way does not count. A '\r' before the line end is tolerated.
    bool starts = at == 0 || text[at - 1] == '\n';
    std::size_t end = at + line.size();
    bool ends = end == text.size() || text[end] == '\n' || text[end] == '\r';
    if (starts && ends) return true;
    at = end;
  }
  return false;
}

// The title and both identities are script texts and are converted here; the command, the paths
// and the icon must come ready for use.
std::string LauncherText(const CodePage& page, std::string_view title, const std::string& exec,
                         const std::string& workingDir, const std::string& icon,
                         const std::string& category, std::string_view folderIdentity,
                         std::string_view identity) {
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + EscapeDesktopString(page.ToUtf8(title)) + "\n";
  // Two layers of escaping meet here: QuoteExecArgument has already turned $ into \$, and the
  // string rules of the file double that backslash, giving \\$. A reader undoes them in the
  // opposite order.
  text += "Exec=" + EscapeDesktopString(exec) + "\n";
  if (!workingDir.empty()) text += "Path=" + EscapeDesktopString(workingDir) + "\n";
  if (!icon.empty()) text += "Icon=" + EscapeDesktopString(icon) + "\n";
  text += "Terminal=false\n";
  // The second category is the folder's own; the menu file that CreateFolder writes includes
  // launchers by it.
  text += "Categories=" + std::string(kMainCategory) + ";" + category + ";\n";
  // RemoveLaunchersOf builds its marker with the same conversion and escaping; the two must stay
  // alike or replaced folders keep their old launchers.
  text += std::string(kFolderKey) + "=" + EscapeDesktopString(page.ToUtf8(folderIdentity)) + "\n";
  text += std::string(kIdentityKey) + "=" + EscapeDesktopString(page.ToUtf8(identity)) + "\n";
  return text;
}

// The bytes of a file on the drives, read through the host (so a name that
// leads out of its drive reads nothing), or nothing beyond `limit`.
std::optional<std::string> ReadDriveFile(Host& host, std::string_view path, std::size_t limit) {
  std::string bytes;
  if (ReadWholeFile(host, path, limit, &bytes) != HostError::kNone) return std::nullopt;
  return bytes;
}

}  // namespace

// Reads the shell-like lines of user-dirs.dirs without running a shell. The last usable line wins,
// as it would in a shell, and a malformed one is passed over without losing an earlier result.
// With home /home/u, XDG_DESKTOP_DIR="$HOME/Work" gives /home/u/Work.
std::optional<std::string> DesktopDirFromUserDirs(std::string_view text, std::string_view home) {
  std::istringstream in{std::string(text)};
  std::string line;
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    std::string_view rest = line;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    if (rest.substr(0, kKey.size()) != kKey) continue;
    rest.remove_prefix(kKey.size());
    if (rest.size() < 2 || rest.front() != '"') continue;
    std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string_view value = rest.substr(1, close - 1);
    // $HOME must end the value or be followed by '/', so a variable such as $HOMEDIR is not taken
    // for it.
    if (value.substr(0, 5) == "$HOME" && (value.size() == 5 || value[5] == '/')) {
      if (home.empty()) continue;
      found = std::string(home) + std::string(value.substr(5));
    } else if (!value.empty() && value.front() == '/') {
      found = std::string(value);
    }
  }
  return found;
}

// The configuration folder has to be known before the desktop, since user-dirs.dirs lies in it.
// For the desktop that file comes first, then the environment, then HOME/Desktop. Without HOME a
// folder may stay empty, and CreateObject then refuses to work.
XdgDirectories XdgDirectories::FromEnvironment() {
  XdgDirectories dirs;
  std::string home = AbsoluteEnv("HOME");
  dirs.dataHome = AbsoluteEnv("XDG_DATA_HOME");
  if (dirs.dataHome.empty() && !home.empty()) dirs.dataHome = home + "/.local/share";
  dirs.configHome = AbsoluteEnv("XDG_CONFIG_HOME");
  if (dirs.configHome.empty() && !home.empty()) dirs.configHome = home + "/.config";
  if (!dirs.configHome.empty()) {
    // A file beyond 64 KiB counts as absent, and the search goes on with the environment.
    if (auto text = ReadHostFile(dirs.configHome + "/user-dirs.dirs", 1 << 16)) {
      if (auto desktop = DesktopDirFromUserDirs(*text, home)) dirs.desktop = *desktop;
    }
  }
  if (dirs.desktop.empty()) dirs.desktop = AbsoluteEnv("XDG_DESKTOP_DIR");
  if (dirs.desktop.empty() && !home.empty()) dirs.desktop = home + "/Desktop";
  return dirs;
}

// Splits KEY=VALUE pairs at semicolons, but a semicolon ends a value just where another KEY= or
// the end of the text follows. So "PARAMETERS=a;b;EXENAME=X" gives PARAMETERS as "a;b" and EXENAME
// as "X". Keys are capitals, digits and underscores; duplicates are kept in their order.
std::vector<std::pair<std::string, std::string>> ParseSetupString(std::string_view setup) {
  auto keyAt = [&](std::size_t at) -> std::size_t {  // length of "KEY=" at `at`, or 0
    std::size_t i = at;
    while (i < setup.size() && ((setup[i] >= 'A' && setup[i] <= 'Z') ||
                                (setup[i] >= '0' && setup[i] <= '9') || setup[i] == '_')) {
      ++i;
    }
    // The length counts the '=' too, which is why the key below is one character shorter.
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
    // The increment runs after a semicolon that belongs to the value, and the search then goes on
    // behind it.
    for (;; ++end) {
      end = setup.find(';', end);
      if (end == std::string_view::npos || end + 1 == setup.size() || keyAt(end + 1) != 0) break;
    }
    if (end == std::string_view::npos) end = setup.size();
    pairs.emplace_back(std::move(key), std::string(setup.substr(valueStart, end - valueStart)));
    // When the value ran to the end of the text this lies one past it, which ends the loop.
    at = end + 1;
  }
  return pairs;
}

// Keeps a value on its one line: a raw line end in a title would otherwise begin a new key in the
// file.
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

// The path /a b/50%$ becomes "/a b/50%%\$", quotes included. The result still needs
// EscapeDesktopString before it goes into a file.
std::string QuoteExecArgument(std::string_view argument) {
  // Inside double quotes the characters " ` $ \ take a backslash; a '%'
  // is doubled so that it is no field code. Every argument is quoted, so no
  // blank or shell character can split or change the command.
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

// An empty result stands for an empty name as well as for one the host refuses, so callers need
// one test.
std::string XdgDesktopStore::HostPathOf(std::string_view path) {
  std::string hostPath;
  if (path.empty() || host_.HostPath(path, &hostPath) != HostError::kNone) return {};
  return hostPath;
}

std::string XdgDesktopStore::InFolders(const std::string& path) const {
  // Below the folder that holds it most closely (the desktop may be the
  // home folder that holds the others).
  const std::string* best = nullptr;
  for (const std::string* base : {&dirs_.desktop, &dirs_.dataHome, &dirs_.configHome}) {
    // The character after the folder's name must be a '/', or /home/u/Desktop2/a would pass for a
    // path below /home/u/Desktop.
    if (base->empty() || path.size() <= base->size() + 1 ||
        path.compare(0, base->size(), *base) != 0 || path[base->size()] != '/')
      continue;
    if (best == nullptr || base->size() > best->size()) best = base;
  }
  if (best == nullptr) return {};
  return *best + "\\" + path.substr(best->size() + 1);
}

// The flag is set after all three folders are open, so a failure is tried again with the next
// object.
bool XdgDesktopStore::OpenFolders() {
  if (foldersOpen_) return true;
  for (const std::string* base : {&dirs_.desktop, &dirs_.dataHome, &dirs_.configHome}) {
    if (host_.AddUserFolder(*base, /*create=*/true) != HostError::kNone) return false;
  }
  foldersOpen_ = true;
  return true;
}

// Anything but a clear "not found" counts as existing, so a file that cannot be examined is not
// taken for a free name.
bool XdgDesktopStore::Exists(const std::string& path) {
  FileStatus3 info;
  const HostError e = host_.QueryPathInfo(InFolders(path), &info);
  return e != HostError::kFileNotFound && e != HostError::kPathNotFound;
}

std::optional<std::string> XdgDesktopStore::ReadSmallFile(const std::string& path,
                                                         std::size_t limit) {
  const std::string inFolders = InFolders(path);
  FileStatus3 info;
  // The size is checked before reading, and the limit is passed on as well because the file may
  // grow in between.
  if (host_.QueryPathInfo(inFolders, &info) != HostError::kNone ||
      (info.attributes & kAttrDirectory) || info.fileSize > limit)
    return std::nullopt;
  return ReadDriveFile(host_, inFolders, limit);
}

bool XdgDesktopStore::Write(const std::string& path, std::string_view bytes, mode_t mode) {
  // Written whole beside it and renamed over it, so that a reader never
  // sees half of it and a failure leaves the earlier file; never through
  // a link.
  const std::string inFolders = InFolders(path);
  if (inFolders.empty() || host_.ReplaceFile(inFolders, bytes) != HostError::kNone) return false;
  int handle = -1;
  FileStatus3 info;
  bool ok = host_.Open(inFolders, OpenMode::kExisting, &handle) == HostError::kNone;
  if (ok) {
    // The current information is read first so that SetInfo gives back the other fields as they
    // were and changes just the mode and the read-only mark.
    ok = host_.QueryInfo(handle, &info) == HostError::kNone;
    info.attributes = (info.attributes & ~(kAttrHostModeMask | kAttrReadOnly)) |
                      kAttrHostModePresent | (static_cast<std::uint32_t>(mode & 0777) << kAttrHostModeShift);
    ok = ok && host_.SetInfo(handle, info) == HostError::kNone;
    // Close stands first in the condition so that the handle is released even when an earlier step
    // failed.
    ok = host_.Close(handle) == HostError::kNone && ok;
  }
  // Written, whatever its mode came to: it is the record's either way.
  written_.push_back(DesktopWrite{path, false});
  // False at this point means that the contents are in place but the mode or the close failed; the
  // path is in written_ all the same.
  return ok;
}

bool XdgDesktopStore::MakeFolder(const std::string& path) {
  // Each level made below one of the user's folders is noted, top down;
  // the folders themselves are the user's.
  const std::string inFolders = InFolders(path);
  if (inFolders.empty()) {
    // The folders themselves have no form below a folder. OpenFolders has already had them made,
    // so they count as present; any other path is refused.
    return path == dirs_.desktop || path == dirs_.dataHome || path == dirs_.configHome;
  }
  const std::size_t below = inFolders.find('\\') + 1;
  const std::string base = inFolders.substr(0, below - 1);
  // The loop runs up to and including the size so that the last level, which no '/' follows, is
  // handled too. For menus/applications-merged it looks at menus first and then at the whole path.
  for (std::size_t slash = below; slash <= inFolders.size(); ++slash) {
    if (slash != inFolders.size() && inFolders[slash] != '/') continue;
    const std::string level = inFolders.substr(0, slash);
    FileStatus3 info;
    const HostError found = host_.QueryPathInfo(level, &info);
    if (found == HostError::kNone) {
      // A file in the place of a directory ends the walk; levels made before it stay and stay
      // noted.
      if (!(info.attributes & kAttrDirectory)) return false;
      continue;
    }
    if ((found != HostError::kFileNotFound && found != HostError::kPathNotFound) ||
        host_.CreateDirectory(level) != HostError::kNone)
      return false;
    // Noted as a plain host path, with '/' in place of the backslash, like the files that Write
    // notes.
    written_.push_back(DesktopWrite{base + "/" + level.substr(below), true});
  }
  return true;
}

void XdgDesktopStore::RemoveLaunchersOf(const std::string& directory, std::string_view identity) {
  // The launchers in `directory` that belong to the folder `identity` (as
  // their marker line says); other files stay.
  std::vector<std::string> names;
  if (host_.ListDirectory(InFolders(directory), &names) != HostError::kNone) return;
  // Converted and escaped just as LauncherText writes it, so that the lines compare byte for byte.
  const std::string marker = EscapeDesktopString(codePage_.ToUtf8(identity));
  for (const std::string& name : names) {
    // The size test also passes over a file named just ".desktop".
    if (name.size() <= 8 || name.compare(name.size() - 8, 8, ".desktop") != 0) continue;
    const std::string path = directory + "/" + name;
    std::optional<std::string> text = ReadSmallFile(path, 1 << 20);
    // A launcher that cannot be read or is larger than 1 MiB has no provable owner and stays.
    if (text && HasLine(*text, kFolderKey, marker)) host_.Delete(InFolders(path));
  }
}

// Gives what an Icon= line can hold: the host path of a picture that desktops read directly, the
// theme name of a converted one, or an empty string when there is no usable icon, which sends
// CreateProgram to its next choice.
std::string XdgDesktopStore::PrepareIcon(std::string_view systemPath, std::string_view slug) {
  std::string hostPath = HostPathOf(systemPath);
  if (hostPath.empty() || host_.IsDirectory(systemPath)) return {};
  if (EndsWithIgnoringCase(hostPath, ".png") || EndsWithIgnoringCase(hostPath, ".svg") ||
      EndsWithIgnoringCase(hostPath, ".xpm")) {
    FileStatus3 info;
    // Pictures of these kinds stay where they are, so the file has to exist.
    return host_.QueryPathInfo(systemPath, &info) == HostError::kNone ? hostPath : std::string();
  }
  // Windows icons and the original platform's icons and pointers, told
  // apart by their first bytes.
  std::optional<std::string> icon = ReadDriveFile(host_, systemPath, 4 << 20);
  if (!icon) return {};
  std::optional<std::string> png = IcoToPng(*icon);
  if (!png) png = Os2IconToPng(*icon);
  if (!png) return {};
  return InstallThemeIcon(*png, std::string(slug));
}

// Takes the icon out of the program file as an .ICO and then goes the way of an ordinary one
// through IcoToPng. A program that is too large, unreadable or without an icon gives an empty
// string.
std::string XdgDesktopStore::ProgramIcon(std::string_view systemPath, std::string_view slug) {
  std::optional<std::string> program = ReadDriveFile(host_, systemPath, kMostProgramBytes);
  if (!program) return {};
  std::optional<std::string> ico = ProgramIconAsIco(*program);
  std::optional<std::string> png = ico ? IcoToPng(*ico) : std::nullopt;
  if (!png) return {};
  return InstallThemeIcon(*png, std::string(slug));
}

// Returns the icon's name without folder or extension, because the desktop looks a theme icon up
// by name. The picture is marked with that name before it is written below the data folder.
std::string XdgDesktopStore::InstallThemeIcon(std::string_view png, const std::string& name) {
  std::optional<std::string> folder = IconThemeFolder(png);
  std::optional<std::string> marked = MarkedPng(png, kIdentityKey, name);
  if (!folder || !marked) return {};
  const std::string directory = dirs_.dataHome + "/" + *folder;
  if (!MakeFolder(directory) || !Write(directory + "/" + name + ".png", *marked, 0644)) return {};
  return name;
}

// Returns a handle, or 0 when nothing was created. The folders are opened here, before either kind
// of object, because the methods below reach their files through them. Class names must match
// exactly, case included.
std::uint32_t XdgDesktopStore::CreateObject(std::string_view objectClass, std::string_view title,
                                            std::string_view setup, std::string_view location,
                                            std::uint32_t flags) {
  if (dirs_.desktop.empty() || dirs_.dataHome.empty() || dirs_.configHome.empty()) return 0;
  if (!OpenFolders()) return 0;
  if (objectClass == "WPFolder") return CreateFolder(title, setup, location, flags);
  if (objectClass == "WPProgram") return CreateProgram(title, setup, location, flags);
  return 0;
}

// Builds a folder in an order that matters: directories first, then the old launchers removed, the
// icon, the .directory file that names it, and the menu file. A failure on the way returns 0 and
// leaves what was made so far, noted in written_.
std::uint32_t XdgDesktopStore::CreateFolder(std::string_view title, std::string_view setup,
                                            std::string_view location, std::uint32_t flags) {
  if (location != "<WP_DESKTOP>" || title.empty()) return 0;
  auto pairs = ParseSetupString(setup);
  Folder folder;
  folder.identity = Lookup(pairs, "OBJECTID");
  // A folder without an OBJECTID is known by its title in angle brackets, so "Tools" becomes
  // "<Tools>"; programs must give that as their location.
  if (folder.identity.empty()) folder.identity = "<" + std::string(title) + ">";
  folder.slug = Slug(folder.identity);
  folder.title = std::string(title);
  // Named after the title, so two folders with different identities can share one directory. That
  // is why launchers are removed by their marker and not by clearing the directory.
  folder.desktopDir = dirs_.desktop + "/" + DirectoryName(codePage_, title);

  std::string directoryFile = dirs_.dataHome + "/desktop-directories/" + folder.slug + ".directory";
  std::string menuFile =
      dirs_.configHome + "/menus/applications-merged/" + folder.slug + ".menu";
  // The menu file shows a folder left by an earlier run, the map one made in this run.
  bool exists = Exists(menuFile) || folders_.count(folder.identity) != 0;
  if (exists && (flags & kCreateReplaceIfExists) == 0) return 0;

  if (!MakeFolder(folder.desktopDir)) return 0;
  if (!MakeFolder(dirs_.dataHome + "/desktop-directories") ||
      !MakeFolder(dirs_.configHome + "/menus/applications-merged") ||
      !MakeFolder(dirs_.dataHome + "/applications")) {
    return 0;
  }
  // Replacing a folder drops the launchers it held before.
  RemoveLaunchersOf(folder.desktopDir, folder.identity);
  RemoveLaunchersOf(dirs_.dataHome + "/applications", folder.identity);

  folder.icon = PrepareIcon(Lookup(pairs, "ICONFILE"), folder.slug);

  std::string name = EscapeDesktopString(codePage_.ToUtf8(title));
  std::string directoryText = "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" + name + "\n";
  if (!folder.icon.empty()) directoryText += "Icon=" + EscapeDesktopString(folder.icon) + "\n";
  directoryText += std::string(kIdentityKey) + "=" +
                   EscapeDesktopString(codePage_.ToUtf8(folder.identity)) + "\n";
  if (!Write(directoryFile, directoryText, 0644)) return 0;

  // The outer menu bears the name Applications so that it merges into the desktop's main menu. The
  // inner one collects launchers by the category X- and slug that LauncherText gives them.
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
  // Stays empty when the file is missing, too large or unreadable. In the last two cases Exists
  // still finds it, so it is left alone.
  std::optional<std::string> existing = ReadSmallFile(folderInfo, 1 << 16);
  if (!folder.icon.empty() &&
      (!Exists(folderInfo) ||
       (existing && HasLine(*existing, kIdentityKey, EscapeDesktopString(codePage_.ToUtf8(folder.identity)))))) {
    // The result is not looked at: without this file the folder lacks just its own icon in file
    // managers.
    Write(folderInfo, directoryText, 0644);
  }

  // Entered last, so that a new folder which failed halfway cannot be given programs.
  folders_[folder.identity] = folder;
  return nextHandle_++;
}

// Writes one launcher twice, into the menu and onto the desktop. The location must be the exact
// identity of a folder in folders_, and the program must have a host path; otherwise the result is
// 0.
std::uint32_t XdgDesktopStore::CreateProgram(std::string_view title, std::string_view setup,
                                             std::string_view location, std::uint32_t flags) {
  auto found = folders_.find(std::string(location));
  if (found == folders_.end() || title.empty()) return 0;
  const Folder& folder = found->second;
  auto pairs = ParseSetupString(setup);

  std::string exe = Lookup(pairs, "EXENAME");
  std::string exeHost = HostPathOf(exe);
  if (exeHost.empty()) return 0;
  // Trailing slashes are cut off below, but a lone "/" stays, since an empty directory would drop
  // the Path line.
  std::string workingDir = HostPathOf(Lookup(pairs, "STARTUPDIR"));
  while (workingDir.size() > 1 && workingDir.back() == '/') workingDir.pop_back();

  std::string programType = Lookup(pairs, "PROGTYPE");
  bool windows = EqualsIgnoringAsciiCase(programType, "WIN") ||
                 EqualsIgnoringAsciiCase(programType, "SEPARATEWIN");
  std::string exec = windows ? "wine " + QuoteExecArgument(exeHost) : QuoteExecArgument(exeHost);

  // Its icon: ICONFILE, else an .ICO of the program's name beside it, else
  // the one the program carries in its file, else the folder's.
  std::string identity = Lookup(pairs, "OBJECTID");
  // The folder's identity is part of it, so programs with the same title in two folders get
  // different files.
  if (identity.empty()) identity = folder.identity + std::string(title);
  // Skips the "varno-" of the program's own slug, since the folder's slug already begins with it:
  // varno-F-1 and varno-P-2 join to varno-F-1-P-2.
  std::string slug = folder.slug + "-" + Slug(identity, title).substr(6);
  std::string icon = PrepareIcon(Lookup(pairs, "ICONFILE"), slug);
  if (icon.empty()) {
    std::size_t dot = exe.rfind('.');
    std::size_t slash = exe.find_last_of("\\/");
    // The dot must belong to the file name: for C:\APP.V2\RUN the last one lies in a directory,
    // and no .ICO is looked for.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      icon = PrepareIcon(exe.substr(0, dot) + ".ICO", slug);
    }
  }
  if (icon.empty()) icon = ProgramIcon(exe, slug);
  if (icon.empty()) icon = folder.icon;

  std::string fileName = slug + ".desktop";
  std::string onDesktop = folder.desktopDir + "/" + fileName;
  std::string inMenu = dirs_.dataHome + "/applications/" + fileName;
  if ((flags & kCreateReplaceIfExists) == 0 && Exists(inMenu)) return 0;

  std::string text = LauncherText(codePage_, title, exec, workingDir, icon, "X-" + folder.slug,
                                  folder.identity, identity);
  if (!Write(inMenu, text, 0644)) return 0;
  // The copy on the desktop is executable because many file managers start a launcher there just
  // when it is; the menu does not need that. If this write fails, the menu's copy stays and is
  // noted.
  if (!Write(onDesktop, text, 0755)) return 0;
  return nextHandle_++;
}

}  // namespace varno
