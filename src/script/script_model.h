// The script model: the in-memory form of one loaded installation script.
// Fixed tables, one per section, whose text fields are 16-bit indexes into
// a growable string pool that the model owns. The loader (script_sections.h)
// fills it; every phase of the installation reads it; the destination
// dialog and the disk prompt add to it.
//
// Texts are 8-bit bytes in the system code page and stay bytes throughout.
// The pool may move when a string is added: copy strings out with
// GetPoolString, or use PoolView only until the next addition.

#ifndef VARNO_SCRIPT_SCRIPT_MODEL_H_
#define VARNO_SCRIPT_SCRIPT_MODEL_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

// Position of a string in the pool, counted from the first byte after the
// pool's header; 0 names the empty string and means "not given".
using StringIndex = std::uint16_t;

// Where an unquoted comma stood in a script line.
inline constexpr char kFieldSeparator = '\x1B';

// Table limits.
inline constexpr int kMaxSetupLines = 5;
inline constexpr int kMaxDisks = 64;
inline constexpr int kMaxDirectories = 64;
inline constexpr int kMaxFileEntries = 801;
inline constexpr int kMaxProgramGroups = 64;
inline constexpr int kMaxCommentGroups = 64;
inline constexpr int kMaxCommentLines = 16;  // per comment group
inline constexpr int kMaxProfileFiles = 5;
inline constexpr int kMaxProfileGroups = 16;    // application groups per profile file
inline constexpr int kMaxProfileEntries = 110;  // entries per application group

// Lengths that readers of the fields rely on (characters, without the zero).
inline constexpr int kMaxFlagsLength = 31;
inline constexpr int kMaxFileNameLength = 31;
inline constexpr int kMaxDirectoryKeyLength = 19;

// The string pool: every string, its terminating zero included, lies below
// this many bytes.
inline constexpr int kPoolLimit = 65000;
inline constexpr int kPoolInitialSize = 1024;
inline constexpr int kPoolSpare = 512;  // room kept free behind the newest string

// The two slots the installation writes into once a script is accepted:
// the source path the user types at the disk prompt and the destination
// the user confirms, each of this many characters and a zero byte. Their
// room lies behind the load's strings, beyond kPoolLimit, so that a script
// that fills the pool to its bound still has them; every index still fits
// 16 bits.
inline constexpr int kSourcePathSlotLength = 255;
inline constexpr int kDestinationSlotLength = 255;
static_assert(kPoolLimit + (kSourcePathSlotLength + 1) + (kDestinationSlotLength + 1) <= 65536);

// The [setup] keys, in table order.
enum SetupKey : int {
  kPackageName = 0,
  kCaptionName = 1,
  kAppName = 2,
  kReleaseString = 3,
  kCopyrightStr = 4,
};
inline constexpr std::array<std::string_view, kMaxSetupLines> kSetupKeyNames = {
    "PACKAGENAME", "CAPTIONNAME", "APPNAME", "RELEASESTRING", "COPYRIGHTSTR"};

struct DiskRecord {
  std::int16_t number = 0;  // as written; no one reads it
  StringIndex path = 0;     // where the disk's files are found
  StringIndex label = 0;    // the disk's name in the disk prompt
};

struct DirectoryRecord {
  StringIndex key = 0;  // 0..., 2-9..., A-Z...; also a macro name
  StringIndex path = 0;
  StringIndex third = 0;  // not used
};

struct FileEntry {
  std::int16_t disk = 0;  // position of the entry's disk record, from 0
  StringIndex flags = 0;
  StringIndex destination = 0;   // destination code
  StringIndex subdirectory = 0;  // source subdirectory
  StringIndex file = 0;          // file name at source and destination
  StringIndex title = 0;         // Workplace program object title
  StringIndex component = 0;     // line of the component list
  StringIndex description = 0;   // component description
  std::int16_t sizeK = 0;        // size in kilobytes
};

struct ProgramGroupRecord {
  StringIndex key = 0;    // its first character links entries (flag I)
  StringIndex title = 0;  // folder title and identity
  StringIndex third = 0;  // not used
};

struct CommentGroup {
  std::int16_t number = 0;
  // Line texts; the group's lines end at the first index 0.
  std::array<StringIndex, kMaxCommentLines> lines{};
};

struct ProfileGroup {
  std::int16_t entryCount = 0;
  StringIndex application = 0;
  std::array<StringIndex, kMaxProfileEntries> entries{};
};

struct ProfileFileRecord {
  // After loading, the number of application groups (0 to 16); while
  // loading, the index of the current group (-1 before the first).
  std::int16_t groupCount = 0;
  StringIndex file = 0;
  std::array<ProfileGroup, kMaxProfileGroups> groups{};
};

// How ParseFields treats one field of a line.
enum class FieldKind : std::uint8_t {
  kNumber,  // read with ParseNumber; takes a slot
  kText,    // added to the pool; its index takes a slot
  kSkip,    // neither read nor stored; takes no slot
};

// Reads a decimal number of a script field: an optional minus sign first,
// then digits with blanks passed over, up to the first other byte; computed
// modulo 65536 and read as a signed 16-bit value. "abc" and "" read as 0.
std::int16_t ParseNumber(std::string_view text);

class ScriptModel {
 public:
  // A new, empty model with a 1024-byte pool whose index 0 is the empty
  // string. Throws std::bad_alloc; CreateScriptModel does not.
  ScriptModel();
  // A moved-from model has no pool.
  ScriptModel(ScriptModel&& other) noexcept;
  ScriptModel& operator=(ScriptModel&& other) noexcept;
  ScriptModel(const ScriptModel&) = delete;
  ScriptModel& operator=(const ScriptModel&) = delete;
  ~ScriptModel();

  // --- String pool

  // Adds up to `length` bytes of `text` (fewer when a zero byte comes
  // first) and returns the new string's index, or 0 when it was not added:
  // no pool, or the pool would reach kPoolLimit (DroppedStrings counts
  // these). When the pool cannot grow it is lost (every string reads empty,
  // and the model fails validation).
  StringIndex AddPoolString(const char* text, std::size_t length);
  StringIndex AddPoolString(std::string_view text) {
    return AddPoolString(text.data(), text.size());
  }

  // Copies the string at `index` into `out`. Returns 1, or 0 (with `out`
  // empty) when the model has no pool. An index that names no string reads
  // as the empty string.
  int GetPoolString(StringIndex index, std::string& out) const;
  std::string GetPoolString(StringIndex index) const;
  // The string at `index` in place; valid until the next addition.
  std::string_view PoolView(StringIndex index) const;

  bool HasPool() const { return hasPool_; }
  // Bytes the strings take, index 0's zero byte included.
  std::size_t PoolUsed() const { return hasPool_ ? used_ : 0; }
  // How many additions the pool's bound has refused so far: fields of the
  // script that read as empty because the pool was full.
  std::size_t DroppedStrings() const { return droppedStrings_; }

  // Splits `line` at kFieldSeparator and handles the fields by `kinds`, in
  // order, storing one 16-bit value per number or text field in `slots`
  // (numbers as their 16-bit pattern). Stops at the end of the kinds or as
  // soon as the rest of the line is empty: a field missing at the end leaves
  // its slot untouched; an empty field between two separators gets an index
  // of its own. `slots` must have room for every non-skipped kind.
  void ParseFields(std::string_view line, std::span<const FieldKind> kinds,
                   std::span<std::uint16_t> slots);

  // 1 when the parsed script is acceptable: a pool, exactly five [setup]
  // lines, all five setup values given, at least one disk, one directory
  // and one file entry. Else 0.
  int ValidateScriptModel() const;

  // --- Destination directory and source path

  // Makes `text` the destination directory. A text of up to
  // kDestinationSlotLength characters goes into the destination slot
  // (reserved now if it is not yet), so it is never lost to a full pool; a
  // longer one is added to the pool as a string of its own, and the
  // destination reads empty when that fails. Without a pool it reads empty.
  void SetDestinationDirectory(std::string_view text);
  std::string GetDestinationDirectory() const;
  // The first directory record whose key begins with 0 and whose path is
  // not empty gives the destination; without one it stays empty.
  void ChooseDefaultDestination();

  // Reserves the writable source path slot (255 blanks) in the pool, in
  // the room behind the pool's bound. Once only: a reserved slot stays.
  void ReserveSourcePath();
  // Reserves the destination slot the same way; it holds the empty text
  // until SetDestinationDirectory writes into it.
  void ReserveDestination();
  // Writes `text` with a trailing backslash (added to `text` itself, as the
  // disk prompt expects) into the slot; at most 255 characters are kept.
  void StoreSourcePath(std::string& text);
  // The source path to read files from: `sourceLocation` (the current
  // source location) with a trailing backslash when it is not empty, else
  // the slot's text up to its first byte of 0x20 or below. Nonzero when
  // `out` is not empty.
  int GetSourcePath(std::string_view sourceLocation, std::string& out) const;

  // --- Readers

  std::string GetApplicationName() const { return GetPoolString(setup[kAppName]); }
  std::string GetPackageName() const { return GetPoolString(setup[kPackageName]); }
  std::string GetSetupValue(SetupKey key) const { return GetPoolString(setup[key]); }

  std::span<const DiskRecord> Disks() const { return {disks.data(), Count(diskCount, kMaxDisks)}; }
  std::span<const DirectoryRecord> Directories() const {
    return {directories.data(), Count(directoryCount, kMaxDirectories)};
  }
  std::span<const FileEntry> FileEntries() const {
    return {fileEntries.data(), Count(fileEntryCount, kMaxFileEntries)};
  }
  std::span<const ProgramGroupRecord> ProgramGroups() const {
    return {programGroups.data(), Count(programGroupCount, kMaxProgramGroups)};
  }
  // The profile file records (profileFileIndex of them after loading).
  std::span<const ProfileFileRecord> ProfileFiles() const {
    return {profileFiles.data(), Count(profileFileIndex, kMaxProfileFiles)};
  }
  // The first of the 64 comment groups whose number is `number` (a slot no
  // @ line filled has the number 0), or null.
  const CommentGroup* FindCommentGroup(int number) const;
  // The comment groups that an @ line started, in script order.
  std::span<const CommentGroup> CommentGroups() const {
    return {commentGroups.data(), Count(commentGroupCount, kMaxCommentGroups)};
  }

  // --- The tables. Filled by the loader; read by everyone. The first count
  // records of a table are the filled ones, in script order; the slots
  // behind them hold 0.
  std::int16_t setupLineCount = 0;
  std::int16_t diskCount = 0;
  std::int16_t directoryCount = 0;
  std::int16_t fileEntryCount = 0;
  std::int16_t programGroupCount = 0;
  // While loading, the current comment group (-1 before the first); after
  // loading 0 when there was no group. Nothing else reads it.
  std::int16_t commentGroupIndex = 0;
  std::int16_t commentGroupCount = 0;  // groups an @ line started
  // While loading, the current profile file record (-1 before the first);
  // after loading, the number of profile file records (0 to 5).
  std::int16_t profileFileIndex = 0;
  StringIndex sourcePathSlot = 0;        // 0 until reserved
  StringIndex destinationSlot = 0;       // 0 until reserved
  StringIndex destinationDirectory = 0;  // 0 (empty) until chosen
  std::array<StringIndex, kMaxSetupLines> setup{};
  std::array<DiskRecord, kMaxDisks> disks{};
  std::array<DirectoryRecord, kMaxDirectories> directories{};
  std::array<FileEntry, kMaxFileEntries> fileEntries{};
  std::array<ProgramGroupRecord, kMaxProgramGroups> programGroups{};
  std::array<CommentGroup, kMaxCommentGroups> commentGroups{};
  StringIndex programToRun = 0;  // the first [exec] line
  std::array<ProfileFileRecord, kMaxProfileFiles> profileFiles{};

 private:
  static std::size_t Count(int count, int limit) {
    return count < 0 ? 0 : static_cast<std::size_t>(count < limit ? count : limit);
  }
  void DropPool();
  // Appends `length` bytes of `fill` and a zero byte behind everything
  // added so far, whatever the pool's bound, and returns their index; 0
  // when there is no pool or it cannot grow (it is then lost).
  StringIndex ReserveSlot(std::size_t length, char fill);
  // Makes the pool at least `needed` bytes long; false (and the pool lost)
  // when memory runs out.
  bool GrowPool(std::size_t needed);

  // The pool's bytes after its header; pool_[0] is index 0's zero byte.
  // The header itself (the index of the newest string) is lastIndex_.
  std::vector<char> pool_;
  std::size_t used_ = 0;  // bytes taken by strings: the next string's index
  StringIndex lastIndex_ = 0;
  bool hasPool_ = false;
  std::size_t droppedStrings_ = 0;
};

// A new empty model, or null when memory runs out.
std::unique_ptr<ScriptModel> CreateScriptModel();

// Readers that accept a missing model and then give the empty text.
std::string GetApplicationName(const ScriptModel* model);
std::string GetDestinationDirectory(const ScriptModel* model);
std::string GetPoolString(const ScriptModel* model, StringIndex index);

}  // namespace varno

#endif  // VARNO_SCRIPT_SCRIPT_MODEL_H_
