// The script model's string pool, field splitter, number reader,
// validation and the destination and source path slots.

#include "script/script_model.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/file_utils.h"

namespace varno {

std::int16_t ParseNumber(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  std::uint16_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(c - '0'));
  }
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

ScriptModel::ScriptModel() : pool_(kPoolInitialSize, '\0'), used_(1), hasPool_(true) {}

ScriptModel::~ScriptModel() = default;

ScriptModel::ScriptModel(ScriptModel&& other) noexcept { *this = std::move(other); }

ScriptModel& ScriptModel::operator=(ScriptModel&& other) noexcept {
  if (this == &other) return *this;
  setupLineCount = other.setupLineCount;
  diskCount = other.diskCount;
  directoryCount = other.directoryCount;
  fileEntryCount = other.fileEntryCount;
  programGroupCount = other.programGroupCount;
  commentGroupIndex = other.commentGroupIndex;
  commentGroupCount = other.commentGroupCount;
  profileFileIndex = other.profileFileIndex;
  sourcePathSlot = other.sourcePathSlot;
  destinationSlot = other.destinationSlot;
  destinationDirectory = other.destinationDirectory;
  setup = other.setup;
  disks = other.disks;
  directories = other.directories;
  fileEntries = other.fileEntries;
  programGroups = other.programGroups;
  commentGroups = other.commentGroups;
  programToRun = other.programToRun;
  profileFiles = other.profileFiles;
  pool_ = std::move(other.pool_);
  used_ = other.used_;
  lastIndex_ = other.lastIndex_;
  hasPool_ = other.hasPool_;
  droppedStrings_ = other.droppedStrings_;
  other.DropPool();
  return *this;
}

void ScriptModel::DropPool() {
  std::vector<char>().swap(pool_);
  used_ = 0;
  lastIndex_ = 0;
  hasPool_ = false;
}

bool ScriptModel::GrowPool(std::size_t needed) {
  if (pool_.size() >= needed) return true;
  // Grow geometrically so that a whole script costs a handful of
  // reallocations, not one per line; the slots behind the bound may take
  // the pool up to the end of the 16-bit index space.
  const std::size_t cap = std::size_t{65536} + kPoolSpare;
  const std::size_t grown = std::max(needed, std::min(pool_.size() * 2, cap));
  try {
    pool_.resize(grown, '\0');
  } catch (const std::bad_alloc&) {
    DropPool();
    return false;
  }
  return true;
}

StringIndex ScriptModel::AddPoolString(const char* text, std::size_t length) {
  if (!hasPool_) return 0;
  // The next string starts behind everything added so far. (Counting from
  // the newest string's length instead would let a later string overlap
  // the source path slot once a shorter path has been stored in it.)
  const std::size_t n = used_;
  if (n + length >= static_cast<std::size_t>(kPoolLimit)) {
    ++droppedStrings_;
    return 0;
  }
  // Room for the whole offered length (the bound above keeps it below
  // 65000) and the free bytes behind it.
  if (!GrowPool(n + length + 1 + kPoolSpare)) return 0;
  // Copy up to the length or a zero byte; the texts are short, so one loop
  // beats a scan followed by a copy.
  char* const destination = pool_.data() + n;
  std::size_t size = 0;
  while (size < length && text[size] != '\0') {
    destination[size] = text[size];
    ++size;
  }
  destination[size] = '\0';
  used_ = n + size + 1;
  lastIndex_ = static_cast<StringIndex>(n);
  return lastIndex_;
}

std::string_view ScriptModel::PoolView(StringIndex index) const {
  if (!hasPool_ || index >= used_) return {};
  const char* start = pool_.data() + index;
  const void* zero = std::memchr(start, '\0', used_ - index);
  const std::size_t size = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - start) : used_ - index;
  return {start, size};
}

int ScriptModel::GetPoolString(StringIndex index, std::string& out) const {
  out.clear();
  if (!hasPool_) return 0;
  out.assign(PoolView(index));
  return 1;
}

std::string ScriptModel::GetPoolString(StringIndex index) const {
  return std::string(PoolView(index));
}

void ScriptModel::ParseFields(std::string_view line, std::span<const FieldKind> kinds,
                              std::span<std::uint16_t> slots) {
  std::size_t pos = 0;
  std::size_t slot = 0;
  for (const FieldKind kind : kinds) {
    if (pos >= line.size()) break;
    std::size_t end = line.find(kFieldSeparator, pos);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view field = line.substr(pos, end - pos);
    if (kind != FieldKind::kSkip) {
      if (slot >= slots.size()) break;
      slots[slot++] = kind == FieldKind::kNumber ? static_cast<std::uint16_t>(ParseNumber(field))
                                                 : AddPoolString(field);
    }
    pos = end < line.size() ? end + 1 : line.size();
  }
}

int ScriptModel::ValidateScriptModel() const {
  if (!hasPool_ || setupLineCount != kMaxSetupLines) return 0;
  for (const StringIndex value : setup) {
    if (value == 0) return 0;
  }
  return diskCount > 0 && directoryCount > 0 && fileEntryCount > 0 ? 1 : 0;
}

StringIndex ScriptModel::ReserveSlot(std::size_t length, char fill) {
  if (!hasPool_) return 0;
  const std::size_t n = used_;
  // The slots are reserved once each behind strings that stay below the
  // bound, which keeps them within the 16-bit index space; refuse anything
  // beyond it all the same.
  if (n + length + 1 > std::size_t{65536}) return 0;
  if (!GrowPool(n + length + 1)) return 0;
  std::fill_n(pool_.data() + n, length, fill);
  pool_[n + length] = '\0';
  used_ = n + length + 1;
  lastIndex_ = static_cast<StringIndex>(n);
  return lastIndex_;
}

void ScriptModel::SetDestinationDirectory(std::string_view text) {
  if (!hasPool_) {
    destinationDirectory = 0;
    return;
  }
  if (text.size() <= static_cast<std::size_t>(kDestinationSlotLength)) {
    ReserveDestination();
    if (destinationSlot != 0) {
      char* const slot = pool_.data() + destinationSlot;
      std::copy(text.begin(), text.end(), slot);
      slot[text.size()] = '\0';
      destinationDirectory = destinationSlot;
      return;
    }
  }
  // Too long for the slot: a string of its own, offered with its
  // terminating zero, which counts against the pool's bound.
  const bool fits = used_ + text.size() + 1 < static_cast<std::size_t>(kPoolLimit);
  destinationDirectory = fits ? AddPoolString(text) : 0;
}

std::string ScriptModel::GetDestinationDirectory() const {
  return GetPoolString(destinationDirectory);
}

void ScriptModel::ChooseDefaultDestination() {
  for (const DirectoryRecord& record : Directories()) {
    const std::string_view key = PoolView(record.key);
    if (key.empty() || key[0] != '0') continue;
    // An empty path is passed over like a missing one: an empty default
    // helps nobody.
    if (record.path == 0 || PoolView(record.path).empty()) continue;
    destinationDirectory = record.path;
    return;
  }
}

void ScriptModel::ReserveSourcePath() {
  if (sourcePathSlot == 0) sourcePathSlot = ReserveSlot(kSourcePathSlotLength, ' ');
}

void ScriptModel::ReserveDestination() {
  if (destinationSlot == 0) destinationSlot = ReserveSlot(kDestinationSlotLength, '\0');
}

void ScriptModel::StoreSourcePath(std::string& text) {
  if (!hasPool_ || sourcePathSlot == 0) return;
  EnsureTrailingBackslash(text);
  // The slot holds 255 characters; a longer text is cut rather than
  // written over the strings behind it.
  const std::size_t size = std::min<std::size_t>(text.size(), kSourcePathSlotLength);
  std::memcpy(pool_.data() + sourcePathSlot, text.data(), size);
  pool_[sourcePathSlot + size] = '\0';
}

int ScriptModel::GetSourcePath(std::string_view sourceLocation, std::string& out) const {
  out.clear();
  if (!sourceLocation.empty()) {
    out.assign(sourceLocation);
    EnsureTrailingBackslash(out);
    return 1;
  }
  if (!hasPool_ || sourcePathSlot == 0) return 0;
  for (const char c : PoolView(sourcePathSlot)) {
    if (static_cast<unsigned char>(c) <= 0x20) break;
    out.push_back(c);
  }
  return out.empty() ? 0 : 1;
}

const CommentGroup* ScriptModel::FindCommentGroup(int number) const {
  for (const CommentGroup& group : commentGroups) {
    if (group.number == number) return &group;
  }
  return nullptr;
}

std::unique_ptr<ScriptModel> CreateScriptModel() {
  try {
    return std::make_unique<ScriptModel>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::string GetApplicationName(const ScriptModel* model) {
  return model ? model->GetApplicationName() : std::string();
}

std::string GetDestinationDirectory(const ScriptModel* model) {
  return model ? model->GetDestinationDirectory() : std::string();
}

std::string GetPoolString(const ScriptModel* model, StringIndex index) {
  return model ? model->GetPoolString(index) : std::string();
}

}  // namespace varno
