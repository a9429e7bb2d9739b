/*
 * Keeps installation records as files in one directory, up to two for each stem: the record itself
 * and the journal of a run not yet folded into it. Loading reads both and merges the journal over
 * the record; writing replaces the record and only then deletes the journal, and promoting renames
 * the journal to the record. The stem comes from the product and the destination, so a repeated
 * installation to the same place finds the same files.
 */
#include "record/record_store.h"
#include "text/ascii.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace varno {
namespace {

constexpr std::string_view kRecordSuffix = ".record";
constexpr std::string_view kJournalSuffix = ".journal";
constexpr std::size_t kMaxRecordBytes = 64u << 20;

std::string SystemError(const std::string& path) { return path + ": " + std::strerror(errno); }

// The whole file, or false (errno set; ENOENT when it is not there).
bool ReadFile(const std::string& path, std::string* bytes) {
  // A symbolic link in the file's place is refused, with an errno other than ENOENT, so Load
  // reports it instead of taking the record as missing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bytes->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // close may change errno, and Load reads it to tell a missing file from an unreadable one.
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return got == 0;
    }
    bytes->append(buffer, static_cast<std::size_t>(got));
    if (bytes->size() > kMaxRecordBytes) {
      ::close(fd);
      errno = EFBIG;
      return false;
    }
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

std::string DefaultRecordDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative path is ignored and HOME tried next. The empty result when neither will do is what
  // MakeDirectory turns into an error.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/varno/installed";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/varno/installed";
  return {};
}

std::string RecordStem(std::string_view product, std::string_view destination) {
  // Only lower-case letters, digits and dashes get in, so the stem is a plain file name:
  // "Tallybird 1.0" becomes "tallybird-1-0". The hash added at the end tells apart products and
  // destinations that this text alone would not.
  std::string readable;
  for (char c : product) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (letter) {
      readable += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else if (!readable.empty() && readable.back() != '-') {
      readable += '-';
    }
    if (readable.size() >= 40) break;
  }
  while (!readable.empty() && readable.back() == '-') readable.pop_back();
  // The destination as the system compares it: case-blind.
  std::string key = std::string(product) + '\n';
  // C:\TALLYBRD and c:\tallybrd thus give the same stem. The line feed after the product marks
  // where the destination begins.
  for (char c : destination) key += AsciiUpper(c);
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08x", Fnv1a(key));
  return (readable.empty() ? std::string("product") : readable) + "-" + hash;
}

std::string RecordStore::RecordPath(const std::string& stem) const {
  return directory_ + "/" + stem + std::string(kRecordSuffix);
}

std::string RecordStore::JournalPath(const std::string& stem) const {
  return directory_ + "/" + stem + std::string(kJournalSuffix);
}

bool RecordStore::MakeDirectory(std::string* error) const {
  if (directory_.empty() || directory_[0] != '/') {
    *error = "no place for installation records (set HOME or XDG_STATE_HOME)";
    return false;
  }
  // Makes one level at a time, starting after the root slash; the round at the full length makes
  // the last. "/a/b" gives "/a", then "/a/b".
  for (std::size_t slash = 1; slash <= directory_.size(); ++slash) {
    if (slash != directory_.size() && directory_[slash] != '/') continue;
    const std::string level = directory_.substr(0, slash);
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = SystemError(level);
      return false;
    }
  }
  return true;
}

bool RecordStore::Load(const std::string& stem, StoredRecord* stored, std::string* error,
                       bool withJournal) const {
  *stored = StoredRecord();
  stored->stem = stem;
  std::string recordText, journalText;
  const bool haveRecord = ReadFile(RecordPath(stem), &recordText);
  if (!haveRecord && errno != ENOENT) {
    *error = SystemError(RecordPath(stem));
    return false;
  }
  const bool haveJournal = withJournal && ReadFile(JournalPath(stem), &journalText);
  if (withJournal && !haveJournal && errno != ENOENT) {
    *error = SystemError(JournalPath(stem));
    return false;
  }
  if (!haveRecord && !haveJournal) {
    *error = stem + ": no such record";
    return false;
  }
  if (haveRecord && !ParseRecordText(recordText, &stored->record, error)) {
    *error = RecordPath(stem) + ": " + *error;
    return false;
  }
  if (haveJournal) {
    InstallRecord run;
    if (!ParseRecordText(journalText, &run, error)) {
      *error = JournalPath(stem) + ": " + *error;
      return false;
    }
    if (haveRecord) {
      MergeRecord(run, &stored->record);
    } else {
      stored->record = std::move(run);
    }
    // The presence of a journal file sets this, whatever state its text ends in.
    stored->interrupted = true;
  }
  return true;
}

std::vector<StoredRecord> RecordStore::List(std::vector<std::string>* problems) const {
  std::vector<std::string> stems;
  if (DIR* dir = ::opendir(directory_.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      for (std::string_view suffix : {kRecordSuffix, kJournalSuffix}) {
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
          stems.emplace_back(name.substr(0, name.size() - suffix.size()));
        }
      }
    }
    ::closedir(dir);
  }
  // A stem with both files was added twice; unique drops only neighbours, hence the sort.
  std::sort(stems.begin(), stems.end());
  stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
  std::vector<StoredRecord> records;
  for (const std::string& stem : stems) {
    StoredRecord stored;
    std::string error;
    if (Load(stem, &stored, &error)) {
      records.push_back(std::move(stored));
    } else if (problems) {
      problems->push_back(error);
    }
  }
  return records;
}

bool RecordStore::Write(const std::string& stem, const InstallRecord& record,
                        std::string* error) const {
  if (!MakeDirectory(error)) return false;
  std::string ignored;
  std::unique_ptr<CodePage> page = CodePage::Load(record.header.codePage, &ignored);
  const CodePage& codePage = page ? *page : CodePage::Default();
  std::string text = RecordHeaderText(record.header, codePage);
  for (const RecordedEvent& e : record.events) text += RecordEventText(e, codePage);
  if (record.header.state != RecordState::kRunning) {
    text += RecordEndText(record.header.state, record.header.finished);
  }
  const std::string path = RecordPath(stem);
  // The temporary file lies in the same directory, so that rename can replace the record in one
  // step: a reader sees the old file or the new one, not a part of either.
  const std::string temporary = path + ".new";
  ::unlink(temporary.c_str());
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = SystemError(temporary);
    return false;
  }
  // The contents must reach the disk before the rename, or a power cut could leave the record's
  // name on an incomplete file.
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
    *error = SystemError(path);
    ::unlink(temporary.c_str());
    return false;
  }
  if (const int dir = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  // The journal goes last, since until the new record is in place it may be the only file that
  // holds its run. On failure here the new record already stands.
  if (::unlink(JournalPath(stem).c_str()) != 0 && errno != ENOENT) {
    *error = SystemError(JournalPath(stem));
    return false;
  }
  return true;
}

bool RecordStore::HasRecord(const std::string& stem) const {
  struct stat st;
  return ::lstat(RecordPath(stem).c_str(), &st) == 0;
}

bool RecordStore::HasJournal(const std::string& stem) const {
  struct stat st;
  return ::lstat(JournalPath(stem).c_str(), &st) == 0;
}

// Nothing is merged: a record already under the stem is replaced by the journal. A missing journal
// is a failure here.
bool RecordStore::Promote(const std::string& stem, std::string* error) const {
  if (::rename(JournalPath(stem).c_str(), RecordPath(stem).c_str()) != 0) {
    *error = SystemError(RecordPath(stem));
    return false;
  }
  if (const int dir = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool RecordStore::Remove(const std::string& stem, std::string* error) const {
  // Both files are tried even if the first fails; the error is then that of the last failure. A
  // missing file counts as removed.
  bool ok = true;
  for (const std::string& path : {RecordPath(stem), JournalPath(stem)}) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      *error = SystemError(path);
      ok = false;
    }
  }
  return ok;
}

std::vector<const StoredRecord*> MatchRecords(const std::vector<StoredRecord>& records,
                                              std::string_view name) {
  std::string given(name);
  while (given.size() > 3 && (given.back() == '\\' || given.back() == '/')) given.pop_back();
  // The pointers lead into records, so it has to outlive the result unchanged.
  std::vector<const StoredRecord*> found;
  for (const StoredRecord& stored : records) {
    const RecordHeader& h = stored.record.header;
    std::string ignored;
    std::unique_ptr<CodePage> page = CodePage::Load(h.codePage, &ignored);
    const CodePage& codePage = page ? *page : CodePage::Default();
    // The command line is UTF-8; the record's names are in its code page.
    for (const std::string& candidate : {h.product, h.name, h.destination}) {
      if (!candidate.empty() && EqualsIgnoringAsciiCase(given, codePage.ToUtf8(candidate))) {
        found.push_back(&stored);
        break;
      }
    }
    // The stem is compared exactly, after the names. As records are taken in order, the last one
    // found is enough to see whether this one is in already.
    if ((found.empty() || found.back() != &stored) && given == stored.stem)
      found.push_back(&stored);
  }
  return found;
}

}  // namespace varno
