#include "kit/kit_product_check.h"

#include <map>
#include <set>
#include <string_view>

#include "host/file_utils.h"
#include "script/script_sections.h"
#include "text/ascii.h"

namespace varno::kit {

namespace {

bool HasFlag(std::string_view flags, char letter) {
  for (const char c : flags) {
    if (UpperChar(c) == letter) return true;
  }
  return false;
}

std::string Upper(std::string_view text) {
  std::string out;
  for (const char c : text) out += UpperChar(c);
  return out;
}

// A path with one backslash between names and none at the end.
std::string Tidy(std::string_view path) {
  std::string out;
  for (const char c : path) {
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '\\') out.pop_back();
  return out;
}

class ProductChecker {
 public:
  ProductChecker(const ScriptModel& model, const ScriptLines& lines, const CodePage& codePage,
                 ProductCheck& product, Report& report)
      : model_(model), lines_(lines), codePage_(codePage), product_(product), report_(report) {}

  void Run() {
    std::map<std::string, int> written;  // installed path -> the line that writes it
    std::set<int> finishedDisks;
    int currentDisk = -1;
    std::set<int> unknownDisks;
    const auto entries = model_.FileEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const FileEntry& e = entries[i];
      const int at = i < lines_.apps.size() ? lines_.apps[i] : 0;
      const std::string name(model_.PoolView(e.file));
      if (name.empty()) continue;
      const std::string path = InstalledPath(e);
      const auto [first, isNew] = written.emplace(path, at);
      if (!isNew) {
        report_.Warn(at, "installs %s, which line %d installs too; the later copy replaces it",
                     Shown(path).c_str(), first->second);
      }
      if (e.disk != currentDisk && e.disk >= 0 && e.disk < model_.diskCount) {
        if (finishedDisks.count(e.disk) && SameDrive(e.disk, currentDisk)) {
          report_.Warn(at, "disk %d is asked for again after disk %d: one more disk change (keep each "
                           "disk's entries together)",
                       e.disk + 1, currentDisk + 1);
        }
        if (currentDisk >= 0) finishedDisks.insert(currentDisk);
        currentDisk = e.disk;
      }
      if (product_.disks.empty() || e.disk < 0 || e.disk >= model_.diskCount) continue;
      DiskPlace* disk = static_cast<std::size_t>(e.disk) < product_.disks.size()
                            ? product_.disks[static_cast<std::size_t>(e.disk)].get()
                            : nullptr;
      if (!disk) {
        unknownDisks.insert(e.disk);
        continue;
      }
      CheckFile(at, *disk, e, name);
    }
    for (const int d : unknownDisks) {
      const int at = static_cast<std::size_t>(d) < lines_.disks.size() ? lines_.disks[d] : 0;
      report_.Warn(at, "disk %d was neither given nor found beside the first: its files are not checked "
                       "(give --disk %d=PATH)",
                   d + 1, d + 1);
    }
    CheckProgram(written);
    CheckFolderIcons(written);
  }

 private:
  // Where an entry's file is installed, as its destination code says, in
  // upper case: "%0%" stands for the destination the user confirms and
  // "%DRIVE%" for its drive.
  std::string InstalledPath(const FileEntry& e) const {
    const std::string_view code = model_.PoolView(e.destination);
    std::string out = "%0%";
    const std::size_t digit = code.find_first_of("0123456789");
    if (digit != std::string_view::npos && code[digit] == '1') {
      out = "C:";
    } else if (digit != std::string_view::npos && code[digit] >= '2') {
      out = "%DRIVE%";
      for (const DirectoryRecord& d : model_.Directories()) {
        const std::string_view key = model_.PoolView(d.key);
        if (key.empty() || key[0] != code[digit]) continue;
        std::string_view path = model_.PoolView(d.path);
        if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
        out += "\\" + std::string(path);
        break;
      }
    }
    const std::size_t letter = code.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (letter != std::string_view::npos) {
      const std::string_view rest = code.substr(letter);
      for (const DirectoryRecord& d : model_.Directories()) {
        const std::string_view key = model_.PoolView(d.key);
        if (key.empty() || rest.substr(0, key.size()) != key) continue;
        out += "\\" + std::string(model_.PoolView(d.path));
        break;
      }
    }
    return Upper(Tidy(out + "\\" + std::string(model_.PoolView(e.file))));
  }

  // Whether two disks are asked for in one drive, so that going back to
  // one means changing the disk: their paths name the same drive, or
  // neither names one.
  bool SameDrive(int a, int b) const {
    auto drive = [&](int d) -> char {
      if (d < 0 || d >= model_.diskCount) return 0;
      const std::string_view path = model_.PoolView(model_.disks[static_cast<std::size_t>(d)].path);
      return path.size() >= 2 && path[1] == ':' ? UpperChar(path[0]) : 0;
    };
    return drive(a) == drive(b);
  }

  // A path for people: the destination as the script offers it.
  std::string Shown(const std::string& path) const {
    std::string shown = path;
    if (shown.starts_with("%0%")) {
      const std::string destination = model_.GetDestinationDirectory();
      shown.replace(0, 3, destination.empty() ? "the destination" : Tidy(destination));
    }
    return codePage_.ToUtf8(shown);
  }

  void CheckFile(int at, DiskPlace& disk, const FileEntry& e, const std::string& name) {
    const std::string_view flags = model_.PoolView(e.flags);
    const bool flaggedC = HasFlag(flags, 'C');
    std::string relative(model_.PoolView(e.subdirectory));
    if (!relative.empty() && relative.back() != '\\' && relative.back() != '/') relative += '\\';
    std::string stored = name;
    if (flaggedC) stored.back() = '$';
    relative += stored;
    const std::string shown = codePage_.ToUtf8(relative);
    const DiskFile file = disk.Examine(relative);
    if (!file.found) {
      report_.Warn(at, "source file '%s' is missing from %s", shown.c_str(), disk.given().c_str());
      return;
    }
    if (flaggedC && !file.compressed) {
      report_.Warn(at, "flag C, but '%s' is not compressed: it is installed as it is", shown.c_str());
    } else if (!flaggedC && file.compressed) {
      report_.Warn(at, "'%s' is compressed but the entry lacks flag C: it is expanded all the same, "
                       "and would be looked for as '%s' with C",
                   shown.c_str(), codePage_.ToUtf8(name.substr(0, name.size() - 1) + "$").c_str());
    }
    if (file.compressed && !file.expanded) {
      report_.Warn(at, "'%s' does not expand: %s", shown.c_str(), file.damage.c_str());
      return;
    }
    const long kiB = SizeInKiB(file.installedSize);
    const char* expanded = file.compressed ? " expanded" : "";
    if (kiB > 32767) {
      report_.Warn(at, "'%s' is %llu bytes%s: more than a size field can give (32767 KB)", shown.c_str(),
                   static_cast<unsigned long long>(file.installedSize), expanded);
    } else if (kiB != e.sizeK) {
      if (product_.fixingSizes) {
        product_.fixes.push_back({at, static_cast<int>(kiB)});
      } else {
        report_.Warn(at, "size %d KB, but '%s' is %llu bytes%s: %ld KB", e.sizeK, shown.c_str(),
                     static_cast<unsigned long long>(file.installedSize), expanded, kiB);
      }
    }
  }

  // The [exec] program, its macros replaced as the installation replaces
  // them, must be a file that an entry installs.
  void CheckProgram(const std::map<std::string, int>& written) {
    std::string program(model_.PoolView(model_.programToRun));
    if (program.empty()) return;
    const std::size_t exe = program.find(".exe");
    if (exe != std::string::npos) program.resize(exe + 4);
    std::string path = Upper(ExpandForComparison(program));
    const std::string destination = Upper(Tidy(model_.GetDestinationDirectory()));
    if (!destination.empty() && path.starts_with(destination + "\\")) path.replace(0, destination.size(), "%0%");
    path = Tidy(path);
    if (written.count(path)) return;
    report_.Warn(lines_.exec, "the [exec] program '%s' is installed by no file entry",
                 codePage_.ToUtf8(program).c_str());
  }

  // %0% stays itself; the other macros take their values.
  std::string ExpandForComparison(const std::string& text) const {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t open = text.find('%', i);
      const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
      if (close == std::string::npos) break;
      out += text.substr(i, open - i);
      const std::string name = text.substr(open + 1, close - open - 1);
      out += MacroValue(name);
      i = close + 1;
    }
    return out + text.substr(std::min(i, text.size()));
  }

  std::string MacroValue(const std::string& name) const {
    if (name == "0") return "%0%";
    if (name == "1") return "C:";
    for (std::size_t k = 0; k < kSetupKeyNames.size(); ++k) {
      if (EqualsIgnoringAsciiCase(name, kSetupKeyNames[k])) return model_.GetPoolString(model_.setup[k]);
    }
    for (const DirectoryRecord& d : model_.Directories()) {
      if (EqualsIgnoringAsciiCase(name, model_.PoolView(d.key))) return Tidy(model_.PoolView(d.path));
    }
    return "%" + name + "%";
  }

  // A desktop folder with a launcher takes its icon from QVFOLD.ICO in the
  // destination directory.
  void CheckFolderIcons(const std::map<std::string, int>& written) {
    if (written.count("%0%\\QVFOLD.ICO")) return;
    const auto groups = model_.ProgramGroups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const std::string_view key = model_.PoolView(groups[g].key);
      if (key.empty() || !HasLauncher(key[0])) continue;
      const int at = g < lines_.progman.size() ? lines_.progman[g] : 0;
      report_.Warn(at, "the desktop folder '%s' takes its icon from QVFOLD.ICO in the destination "
                       "directory, which no file entry installs",
                   codePage_.ToUtf8(model_.PoolView(groups[g].title)).c_str());
    }
  }

  bool HasLauncher(char key) const {
    for (const FileEntry& e : model_.FileEntries()) {
      const std::string_view flags = model_.PoolView(e.flags);
      for (std::size_t i = 0; i + 1 < flags.size(); ++i) {
        if (UpperChar(flags[i]) == 'I' && flags[i + 1] == key) return true;
      }
    }
    return false;
  }

  const ScriptModel& model_;
  const ScriptLines& lines_;
  const CodePage& codePage_;
  ProductCheck& product_;
  Report& report_;
};

}  // namespace

void CheckProduct(const ScriptModel& model, const ScriptLines& lines, const CodePage& codePage,
                  ProductCheck& product, Report& report) {
  ProductChecker(model, lines, codePage, product, report).Run();
}

}  // namespace varno::kit
