// varno-kit build MANIFEST OUT: a whole product from a tree of files and a
// manifest. The manifest is the product's script with its [disks] lines,
// the disk and size fields of its [apps] lines (and, with "compress:
// smaller", the C of its flags) left for the build to fill, and the
// build's settings on the lines before its first header, where the
// installer would ignore them:
//
//   files: DIR            the tree of files, relative to the manifest
//   disk: 1440            160 180 320 360 720 1200 1440 2880, or cd
//   disk-path: A:\        the path of every [disks] line
//   disk-label: Disk %d   the label of disk %d in the disk prompt
//   volume-label: ABC%d   the images' volume label (none by default)
//   compress: asked       or "smaller": also every file that shrinks
//   scramble: no          or yes
//   output: both          folders, images or both
//   codepage: 850         the script's code page
//
// Files are read from the tree by their names in the script (case-blind,
// never out of the tree), compressed where the flags (or the saving) say,
// and spread over the disks in script order, each disk filled before the
// next is begun; disk 1 holds the script. The output is OUT/diskN/ and
// OUT/diskN.img (OUT/disk1.iso for a CD), and depends on the inputs alone,
// times included.

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec/compressed_format.h"
#include "codec/compressed_stream.h"
#include "codec/memory_stream.h"
#include "images/fat_format.h"
#include "images/fat_image_writer.h"
#include "images/iso_image_writer.h"
#include "kit/commands.h"
#include "kit/kit_codec_files.h"
#include "kit/kit_disks.h"
#include "kit/kit_product_check.h"
#include "kit/kit_size_fields.h"
#include "script/script_scrambler.h"
#include "script/script_sections.h"
#include "text/ascii.h"
#include "text/problem.h"

namespace varno::kit {

namespace {

constexpr std::size_t kLargestManifest = 1u << 20;
// No file of a distribution can be larger: a size field holds 32767 KB.
constexpr std::size_t kLargestFile = std::size_t{32767} * 1024;

struct Settings {
  std::string files = ".";
  int diskKiB = 1440;  // 0: one CD
  std::string diskPath = "A:\\";
  std::string diskLabel = "Disk %d";
  std::string volumeLabel;
  bool compressSmaller = false;
  bool scramble = false;
  bool folders = true;
  bool images = true;
  std::unique_ptr<CodePage> codePage;
};

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return std::string(text);
}

// A physical line without its comment and blanks, as a header is compared.
std::string Bare(std::string_view line) {
  bool inQuotes = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') inQuotes = !inQuotes;
    if (line[i] == ';' && !inQuotes) return Trimmed(line.substr(0, i));
  }
  return Trimmed(line);
}

int HeaderOf(const std::string& bare) {
  for (std::size_t i = 0; i < kSectionHeaders.size(); ++i) {
    if (bare == kSectionHeaders[i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::string WithNumber(const std::string& pattern, int n) {
  std::string out = pattern;
  const std::size_t at = out.find("%d");
  if (at != std::string::npos) out.replace(at, 2, std::to_string(n));
  return out;
}

// The manifest cut into its physical lines (each with its line end).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

Problem ReadSettings(const std::vector<std::string>& lines, std::size_t firstHeader, Settings& s) {
  for (std::size_t i = 0; i < firstHeader; ++i) {
    const std::string line = Bare(lines[i]);
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    const std::string where = "manifest line " + std::to_string(i + 1) + ": ";
    if (colon == std::string::npos) {
      return Problem::InvalidInput(where + "'" + line + "' is no setting (KEY: VALUE)");
    }
    const std::string key = Trimmed(line.substr(0, colon)), value = Trimmed(line.substr(colon + 1));
    auto yesNo = [&](const char* yes, const char* no, bool* setting) {
      if (value != yes && value != no) {
        return Problem::InvalidInput(where + key + " is " + yes + " or " + no + ", not '" + value + "'");
      }
      *setting = value == yes;
      return Problem();
    };
    if (key == "files") {
      s.files = value;
    } else if (key == "disk") {
      if (value == "cd") {
        s.diskKiB = 0;
      } else {
        s.diskKiB = 0;
        for (const int kib : {160, 180, 320, 360, 720, 1200, 1440, 2880}) {
          if (value == std::to_string(kib)) s.diskKiB = kib;
        }
        if (s.diskKiB == 0) {
          return Problem::InvalidInput(where + "disk is 160, 180, 320, 360, 720, 1200, 1440, 2880 or cd, not '" +
                                       value + "'");
        }
      }
    } else if (key == "disk-path") {
      s.diskPath = value;
    } else if (key == "disk-label") {
      s.diskLabel = value;
    } else if (key == "volume-label") {
      s.volumeLabel = value;
    } else if (key == "compress") {
      if (Problem read = yesNo("smaller", "asked", &s.compressSmaller); !read.ok()) return read;
    } else if (key == "scramble") {
      if (Problem read = yesNo("yes", "no", &s.scramble); !read.ok()) return read;
    } else if (key == "output") {
      if (value != "folders" && value != "images" && value != "both") {
        return Problem::InvalidInput(where + "output is folders, images or both, not '" + value + "'");
      }
      s.folders = value != "images";
      s.images = value != "folders";
    } else if (key == "codepage") {
      std::string problem;
      if (!value.empty() && value.size() <= 5 && value.find_first_not_of("0123456789") == std::string::npos) {
        s.codePage.reset();
        problem = CodePage::Load(std::atoi(value.c_str()), &s.codePage).message();
      }
      if (!s.codePage) return Problem::InvalidInput(where + "no code page '" + value + "' " + problem);
    } else {
      return Problem::InvalidInput(where + "no setting is called '" + key + "'");
    }
  }
  return Problem();
}

// The compressed file of `content` into *packed: the smaller of the two
// literal codings.
Problem Compress(const std::string& content, ImplodeWorkArea* work, std::string* packed) {
  std::string best;
  for (const unsigned coding : {kLiteralCodingBinary, kLiteralCodingAscii}) {
    BytesReader in(content);
    BytesWriter out;
    out.bytes.assign(reinterpret_cast<const char*>(kCompressedHeader.data()), kCompressedHeader.size());
    if (!CompressStream(in, out, work, coding, 4096)) return Problem::IoError("the compressor failed");
    if (best.empty() || out.bytes.size() < best.size()) best = std::move(out.bytes);
  }
  *packed = std::move(best);
  return Problem();
}

// One file as a disk stores it.
struct StoredFile {
  std::vector<std::string> path;  // the names below the disk's root, in the code page
  std::string content;
  std::time_t modified = 0;
};

// The wall-clock time a FAT stamp of the local zone shows, held as UTC.
std::time_t WallClock(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return timegm(&local);
}

class DiskTree {
 public:
  DiskTree(const Settings& settings, const CodePage& codePage) : settings_(settings), codePage_(codePage) {}

  // Adds the file. When it does not fit, the tree stays as it was and
  // *full says why. A name no disk can hold, or two files stored as one,
  // is the Problem returned, which ends the build.
  Problem Add(const StoredFile& file, Problem* full) {
    std::vector<FatImageFile>* level = &root_;
    std::vector<std::pair<std::vector<FatImageFile>*, std::size_t>> made;
    for (std::size_t i = 0; i < file.path.size(); ++i) {
      std::string name83;
      if (!MakeShortName(codePage_.ToUtf8(file.path[i]), codePage_, &name83)) {
        return Problem::InvalidInput("'" + codePage_.ToUtf8(Joined(file.path)) +
                                     "' is no 8.3 name a disk can hold");
      }
      const bool last = i + 1 == file.path.size();
      auto found = std::find_if(level->begin(), level->end(),
                                [&](const FatImageFile& f) { return f.name83 == name83; });
      if (found != level->end()) {
        if (last || !found->directory) {
          return Problem::InvalidInput("two files are stored as '" + codePage_.ToUtf8(Joined(file.path)) +
                                       "' on one disk");
        }
        level = &found->children;
        continue;
      }
      FatImageFile entry;
      entry.name83 = name83;
      entry.directory = !last;
      entry.modified = WallClock(file.modified);
      if (last) entry.content = file.content;
      level->push_back(std::move(entry));
      made.emplace_back(level, level->size() - 1);
      level = &level->back().children;
    }
    *full = Fits();
    if (full->ok()) return Problem();
    // Undo from the first level made: it holds all the others.
    if (!made.empty()) made.front().first->erase(made.front().first->begin() + static_cast<long>(made.front().second));
    return Problem();
  }

  bool Empty() const { return root_.empty(); }
  const std::vector<FatImageFile>& root() const { return root_; }
  std::vector<FatImageFile>& root() { return root_; }

  FatImageOptions Options(int disk) const {
    FatImageOptions options;
    options.sizeKiB = settings_.diskKiB;
    options.codePage = &codePage_;
    if (!settings_.volumeLabel.empty()) options.volumeLabel = codePage_.FromUtf8(WithNumber(settings_.volumeLabel, disk));
    return options;
  }

 private:
  static std::string Joined(const std::vector<std::string>& path) {
    std::string out;
    for (const std::string& name : path) out += (out.empty() ? "" : "\\") + name;
    return out;
  }
  Problem Fits() {
    if (settings_.diskKiB == 0) return Problem();  // a CD holds a distribution whole
    // Well within the disk by a generous count, the tree fits; near its
    // end the image writer decides, which costs a whole image.
    if (ClearlyFits()) return Problem();
    std::string image;
    return BuildFatImage(root_, Options(1), &image);
  }

  // Whether the tree takes at most nine tenths of the disk's clusters and
  // its root entries, counting every file and directory at least one
  // cluster more than it needs.
  bool ClearlyFits() const {
    const fat::FloppyFormat* format = fat::FindFloppyFormat(settings_.diskKiB);
    if (format == nullptr) return false;
    const std::uint64_t clusterBytes = std::uint64_t{format->sectorsPerCluster} * fat::kSectorBytes;
    const std::uint64_t rootSectors = (std::uint64_t{format->rootEntries} * 32 + fat::kSectorBytes - 1) / fat::kSectorBytes;
    const std::uint64_t dataSectors = fat::TotalSectors(*format) - fat::kFloppyReservedSectors -
                                      std::uint64_t{fat::kFloppyFatCount} * format->sectorsPerFat - rootSectors;
    const std::uint64_t clusters = dataSectors / format->sectorsPerCluster;
    const std::uint64_t rootEntries = root_.size() + 1;  // and a label
    return rootEntries * 10 <= std::uint64_t{format->rootEntries} * 9 &&
           Clusters(root_, clusterBytes) * 10 <= clusters * 9;
  }

  static std::uint64_t Clusters(const std::vector<FatImageFile>& files, std::uint64_t clusterBytes) {
    std::uint64_t total = 0;
    for (const FatImageFile& f : files) {
      if (f.directory) {
        total += ((f.children.size() + 2) * 32 + clusterBytes - 1) / clusterBytes + 1 + Clusters(f.children, clusterBytes);
      } else {
        total += (f.content.size() + clusterBytes - 1) / clusterBytes + 1;
      }
    }
    return total;
  }

  const Settings& settings_;
  const CodePage& codePage_;
  std::vector<FatImageFile> root_;
};

void SortTree(std::vector<FatImageFile>& files) {
  std::sort(files.begin(), files.end(), [](const FatImageFile& a, const FatImageFile& b) { return a.name83 < b.name83; });
  for (FatImageFile& f : files) SortTree(f.children);
}

// The names of a path below the tree into *names.
Problem SplitNames(std::string_view relative, std::vector<std::string>* names) {
  std::string name;
  for (const char c : std::string(relative) + "\\") {
    if (c != '\\' && c != '/') {
      name += c;
      continue;
    }
    if (name == "..") {
      return Problem::InvalidInput("'..' in a source path: files are taken from inside the tree only");
    }
    if (!name.empty() && name != ".") names->push_back(name);
    name.clear();
  }
  return Problem();
}

Problem WriteHostFile(const std::string& path, const std::string& content, std::time_t modified) {
  if (Problem written = WriteWholeOutputFile(path, content); !written.ok()) return written;
  if (modified != 0) {
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  return Problem();
}

// The time a wall-clock stamp held as UTC shows in the local zone: the
// host's times, and a CD's, which keep a zone, are real times.
std::time_t FromWallClock(std::time_t stamp) {
  std::tm wall{};
  gmtime_r(&stamp, &wall);
  wall.tm_isdst = -1;
  return mktime(&wall);
}

void ToRealTimes(std::vector<FatImageFile>& files) {
  for (FatImageFile& f : files) {
    f.modified = FromWallClock(f.modified);
    ToRealTimes(f.children);
  }
}

Problem WriteFolder(const std::string& dir, const std::vector<FatImageFile>& files, const CodePage& codePage) {
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    return Problem::IoError("cannot create '" + dir + "': " + std::strerror(errno));
  }
  for (const FatImageFile& f : files) {
    const std::string path = dir + "/" + codePage.ToUtf8(f.name83);
    const Problem written = f.directory ? WriteFolder(path, f.children, codePage)
                                        : WriteHostFile(path, f.content, FromWallClock(f.modified));
    if (!written.ok()) return written;
  }
  return Problem();
}

class ScriptObserver : public ScriptLineObserver {
 public:
  void OnLine(const ScriptReader& reader, int section, bool taken) override {
    if (section == kSectionApps && taken) appLines.push_back(reader.lineNumber);
    if (section == kSectionApps && reader.lineCut) cutLine = reader.lineNumber;
  }
  std::vector<int> appLines;
  int cutLine = 0;
};

Problem Build(const std::string& manifestPath, const std::string& outDir) {
  // The manifest, its settings and its script.
  InputFile in;
  if (Problem opened = in.Open(manifestPath); !opened.ok()) return opened;
  if (in.size() > kLargestManifest) return Problem::InvalidInput("'" + manifestPath + "' is too large for a manifest");
  std::string manifest(in.size(), '\0');
  if (!in.ReadExactly(reinterpret_cast<unsigned char*>(manifest.data()), manifest.size())) {
    return Problem::IoError("cannot read '" + manifestPath + "'");
  }
  if (manifest.find('\0') != std::string::npos) return Problem::InvalidInput("the manifest holds a zero byte");
  struct stat manifestStatus;
  ::stat(manifestPath.c_str(), &manifestStatus);
  const std::vector<std::string> lines = Lines(manifest);
  std::size_t firstHeader = lines.size();
  std::vector<int> headerOf(lines.size(), 0);
  for (std::size_t i = 0, inIni = 0; i < lines.size() && !inIni; ++i) {
    headerOf[i] = HeaderOf(Bare(lines[i]));
    if (headerOf[i] && firstHeader == lines.size()) firstHeader = i;
    if (headerOf[i] == kSectionIni) inIni = 1;
  }
  if (firstHeader == lines.size()) return Problem::InvalidInput("the manifest holds no script: no section header");
  Settings settings;
  if (Problem read = ReadSettings(lines, firstHeader, settings); !read.ok()) return read;
  const CodePage& codePage = settings.codePage ? *settings.codePage : CodePage::Default();

  std::unique_ptr<ScriptModel> model = CreateScriptModel();
  if (!model) return Problem::IoError("out of memory");
  ScriptObserver observer;
  MemoryByteSource source(manifest);
  ParseScript(source, *model, &observer);
  if (observer.cutLine) return Problem::InvalidInput("manifest line " + std::to_string(observer.cutLine) + " is longer than 383 characters");

  std::string filesDir = settings.files;
  if (filesDir.empty() || filesDir[0] != '/') {
    const std::size_t slash = manifestPath.rfind('/');
    filesDir = (slash == std::string::npos ? std::string(".") : manifestPath.substr(0, slash)) + "/" + filesDir;
  }
  std::unique_ptr<DiskPlace> tree;
  if (Problem opened = DiskPlace::Open(filesDir, codePage, &tree); !opened.ok())
    return opened.Within("files: " + filesDir + ": ");

  // The files, in script order, as they are stored.
  struct Entry {
    int line = 0;
    StoredFile stored;
    bool addC = false;
    long kiB = 0;
    int disk = 0;
  };
  std::vector<Entry> entries;
  auto work = std::make_unique<ImplodeWorkArea>();
  const auto fileEntries = model->FileEntries();
  for (std::size_t i = 0; i < fileEntries.size() && i < observer.appLines.size(); ++i) {
    const FileEntry& e = fileEntries[i];
    Entry entry;
    entry.line = observer.appLines[i];
    const std::string name(model->PoolView(e.file));
    if (name.empty()) continue;
    std::string relative(model->PoolView(e.subdirectory));
    if (!relative.empty()) relative += "\\";
    relative += name;
    if (Problem split = SplitNames(relative, &entry.stored.path); !split.ok()) return split;
    std::string content;
    std::time_t modified = 0;
    std::int64_t when = 0;
    if (!tree->Read(relative, kLargestFile, &content, &when)) {
      return Problem::InvalidInput("manifest line " + std::to_string(entry.line) + ": '" +
                                   codePage.ToUtf8(relative) + "' is not in " + filesDir +
                                   " (or larger than 32767 KB)");
    }
    modified = static_cast<std::time_t>(when);
    const bool flaggedC = std::string_view(model->PoolView(e.flags)).find_first_of("Cc") != std::string_view::npos;
    std::string stored = content;
    const bool alreadyCompressed = StartsWithSignature(reinterpret_cast<const unsigned char*>(content.data()), content.size());
    if (alreadyCompressed) {
      return Problem::InvalidInput("manifest line " + std::to_string(entry.line) + ": '" +
                                   codePage.ToUtf8(relative) +
                                   "' is compressed already; give the file as it is installed");
    }
    if (flaggedC || settings.compressSmaller) {
      std::string packed;
      if (Problem compressed = Compress(content, work.get(), &packed); !compressed.ok()) return compressed;
      if (flaggedC || packed.size() < content.size()) {
        stored = std::move(packed);
        entry.addC = !flaggedC;
      }
    }
    entry.kiB = SizeInKiB(content.size());
    if (entry.stored.path.empty()) return Problem::InvalidInput("manifest line " + std::to_string(entry.line) + ": no file name");
    if (flaggedC || entry.addC) entry.stored.path.back().back() = '$';
    entry.stored.content = std::move(stored);
    entry.stored.modified = modified;
    entries.push_back(std::move(entry));
  }
  if (entries.empty()) return Problem::InvalidInput("the manifest's [apps] names no file");

  // The disks, filled in script order; disk 1 keeps room for the script,
  // whose size is known only once the disks are, so the spreading is redone
  // with more room until the script fits.
  std::string script;
  std::vector<std::unique_ptr<DiskTree>> disks;
  std::size_t reserve = manifest.size() + 64;
  for (int attempt = 0; attempt < 8; ++attempt) {
    disks.clear();
    disks.push_back(std::make_unique<DiskTree>(settings, codePage));
    StoredFile placeholder{{std::string(kScriptName)}, std::string(reserve, ' '), manifestStatus.st_mtime};
    Problem full;
    if (Problem fault = disks.back()->Add(placeholder, &full); !fault.ok()) return fault;
    if (!full.ok()) return Problem::InvalidInput("not even the script fits a disk: " + full.message());
    std::map<std::string, std::pair<int, std::string>> placed;  // stored path -> disk, content
    for (Entry& entry : entries) {
      std::string key;
      for (const std::string& n : entry.stored.path) {
        for (const char c : n) key += AsciiUpper(c);
        key += '\\';
      }
      const auto known = placed.find(key);
      const int current = static_cast<int>(disks.size());
      if (known != placed.end() && known->second.first == current && known->second.second == entry.stored.content) {
        entry.disk = current;  // the same file again, on this disk already
        continue;
      }
      if (Problem fault = disks.back()->Add(entry.stored, &full); !fault.ok()) return fault;
      if (!full.ok()) {
        disks.push_back(std::make_unique<DiskTree>(settings, codePage));
        if (Problem fault = disks.back()->Add(entry.stored, &full); !fault.ok()) return fault;
        if (!full.ok()) {
          return Problem::InvalidInput("manifest line " + std::to_string(entry.line) +
                                       ": the file does not fit an empty disk: " + full.message());
        }
      }
      entry.disk = static_cast<int>(disks.size());
      placed[key] = {entry.disk, entry.stored.content};
    }
    if (disks.size() > static_cast<std::size_t>(kMaxDisks)) return Problem::InvalidInput("the product needs more than 64 disks");

    // The script: the settings gone, the [disks] lines written, each entry's
    // disk, size and C filled in.
    std::vector<FieldEdit> edits;
    for (const Entry& entry : entries) {
      edits.push_back({entry.line, 0, std::to_string(entry.disk - 1)});
      edits.push_back({entry.line, 8, std::to_string(entry.kiB)});
      if (entry.addC) {
        const FileEntry& e = fileEntries[static_cast<std::size_t>(
            std::find(observer.appLines.begin(), observer.appLines.end(), entry.line) - observer.appLines.begin())];
        edits.push_back({entry.line, 1, std::string(model->PoolView(e.flags)) + "C"});
      }
    }
    std::string edited = manifest;
    if (!SetFields(edited, edits)) return Problem::InvalidInput("the manifest's lines could not be filled in");
    const std::vector<std::string> filled = Lines(edited);
    std::string diskLines;
    for (std::size_t d = 1; d <= disks.size(); ++d) {
      diskLines += std::to_string(d) + ",\"" + codePage.FromUtf8(settings.diskPath) + "\",\"" +
                   codePage.FromUtf8(WithNumber(settings.diskLabel, static_cast<int>(d))) + "\"\n";
    }
    script.clear();
    bool inDisks = false, disksWritten = false;
    for (std::size_t i = firstHeader; i < filled.size(); ++i) {
      if (headerOf[i]) inDisks = headerOf[i] == kSectionDisks;
      if (inDisks && !headerOf[i]) continue;
      script += filled[i];
      if (inDisks && !disksWritten) {
        if (script.back() != '\n') script += '\n';
        script += diskLines;
        disksWritten = true;
      }
    }
    if (!disksWritten) return Problem::InvalidInput("the manifest has no [disks] header for the build to fill");
    if (settings.scramble) script = ScrambleScript(script);
    if (script.size() <= reserve) break;
    reserve = script.size() + 512;
  }
  if (script.size() > reserve) return Problem::InvalidInput("the script does not settle on a size");

  // Disk 1's placeholder becomes the script.
  for (FatImageFile& f : disks.front()->root()) {
    if (f.name83 == kScriptName) f.content = script;
  }

  // OUT: new, empty, or what an earlier build wrote (disk folders and
  // images alone), which goes, so that nothing of it stays.
  std::error_code ec;
  if (std::filesystem::exists(outDir, ec)) {
    std::vector<std::filesystem::path> earlier;
    for (const auto& item : std::filesystem::directory_iterator(outDir, ec)) {
      const std::string name = item.path().filename().string();
      const bool image = name.size() > 4 && (name.ends_with(".img") || name.ends_with(".iso"));
      std::string_view number = std::string_view(name).substr(0, image ? name.size() - 4 : name.size());
      const bool ours = number.starts_with("disk") && number.size() > 4 &&
                        number.substr(4).find_first_not_of("0123456789") == std::string_view::npos &&
                        (item.is_directory() ? number.size() == name.size() : item.is_regular_file() && number.size() != name.size());
      if (!ours || item.is_symlink()) {
        return Problem::InvalidInput("'" + outDir + "' holds '" + name + "', which no build wrote; give a new or empty OUT");
      }
      earlier.push_back(item.path());
    }
    for (const auto& path : earlier) std::filesystem::remove_all(path, ec);
  }
  std::filesystem::create_directories(outDir, ec);
  if (ec) return Problem::IoError("cannot create '" + outDir + "': " + ec.message());
  for (std::size_t d = 0; d < disks.size(); ++d) {
    SortTree(disks[d]->root());
    const std::string name = outDir + "/disk" + std::to_string(d + 1);
    if (settings.folders) {
      if (Problem written = WriteFolder(name, disks[d]->root(), codePage); !written.ok()) return written;
    }
    if (settings.images && settings.diskKiB != 0) {
      std::string image;
      if (Problem built = BuildFatImage(disks[d]->root(), disks[d]->Options(static_cast<int>(d + 1)), &image);
          !built.ok()) {
        return built;
      }
      if (Problem written = WriteHostFile(name + ".img", image, 0); !written.ok()) return written;
    } else if (settings.images) {
      ToRealTimes(disks[d]->root());
      IsoImageOptions options;
      options.volumeLabel = WithNumber(settings.volumeLabel, static_cast<int>(d + 1));
      std::string image;
      if (Problem built = BuildIsoImage(disks[d]->root(), options, &image); !built.ok()) {
        return built;
      }
      if (Problem written = WriteHostFile(name + ".iso", image, 0); !written.ok()) return written;
    }
  }
  std::printf("%s -> %s: %zu files on %zu %s%s\n", manifestPath.c_str(), outDir.c_str(), entries.size(),
              disks.size(), settings.diskKiB == 0 ? "CD" : (std::to_string(settings.diskKiB) + " KiB disk").c_str(),
              disks.size() == 1 ? "" : "s");
  return Problem();
}

}  // namespace

int BuildProduct(int argc, char** argv) {
  argc = WithoutEndOfOptions(argc, argv);
  if (argc != 2) return UsageError("build", "give MANIFEST and OUT");
  try {
    if (Problem built = Build(argv[0], argv[1]); !built.ok()) {
      std::fprintf(stderr, "varno-kit build: %s\n", built.message().c_str());
      return 1;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "varno-kit build: out of memory\n");
    return 1;
  }
}

}  // namespace varno::kit
