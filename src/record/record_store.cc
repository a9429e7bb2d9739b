/*
 * Keeps installation records as files in a state folder: it names them, reads and lists them,
 * replaces or removes them, and locks one for a run. Open comes first, since it makes the
 * directory and checks who may write to it; Reachable later confirms only that the folder is open.
 * A run gets its stem and lock from Claim and stores its result with Write or Promote while it
 * still holds that lock. Loading parses the record, then merges a journal over it, and the kind of
 * a Problem tells an absent file from one that cannot be used.
 */
#include "record/record_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/host_io.h"
#include "record/record_line.h"
#include "text/ascii.h"

namespace varno {
namespace {

// ListWith finds stems by cutting these suffixes off file names, so a change here hides the files
// already written.
constexpr std::string_view kRecordSuffix = ".record";
constexpr std::string_view kJournalSuffix = ".journal";
// 64 MiB, or 67,108,864 bytes, for each file on its own: a record and its journal are not added
// together.
constexpr std::size_t kMaxRecordBytes = 64u << 20;
// What is read of a record's head for its header and drive lines (up to 26
// drives with their host paths), and of its tail for its end line. A head
// that holds no line after the drives is read whole instead.
constexpr std::size_t kHeadBytes = 16u << 10;
// The end line is recognised only when the line feed before it also lies within these bytes, so
// with its own line feed it may take up to 511 of them.
constexpr std::size_t kTailBytes = 512;
// Stems tried for one installation before giving up: the one its identity
// gives, then "-2" ... on.
constexpr int kStemCandidates = 16;

// What the host could not do with `shown`: not found when it is not
// there, an I/O Problem otherwise.
Problem HostProblem(const std::string& shown, HostError error) {
  std::string message = shown + ": " + HostErrorName(error);
  // The kind matters to the callers: Load and Claim take not found as an absent record and go on,
  // while an I/O Problem stops them.
  if (error == HostError::kFileNotFound || error == HostError::kPathNotFound) {
    return Problem::NotFound(std::move(message));
  }
  return Problem::IoError(std::move(message));
}

// The same, but a folder or file that is another user's, open to others'
// writes, or a link is refused.
Problem Refusal(const std::string& shown, HostError error) {
  if (error == HostError::kAccessDenied) {
    return Problem::Refused(shown +
                            ": not used: it belongs to another user, or others may write to it");
  }
  if (error == HostError::kLinkLeavesDrive) return Problem::Refused(shown + ": not used: it is a link");
  return HostProblem(shown, error);
}

}  // namespace

// A relative or empty XDG_STATE_HOME is passed over in favour of HOME. With
// XDG_STATE_HOME=/srv/state the folder is /srv/state/varno; the empty result makes Open answer not
// found.
std::string DefaultStateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/varno";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/varno";
  return {};
}

std::string RecordStem(std::string_view product, std::string_view destination) {
  // The slug only helps people recognise the file; the hash tells installations apart. The line
  // feed in the key keeps the two parts separate, so "ab" with "c" and "a" with "bc" hash
  // different texts.
  const std::string readable = ReadableSlug(product, 40);
  // The destination as the system compares it: case-blind.
  std::string key = std::string(product) + '\n';
  for (char c : destination) key += AsciiUpper(c);
  // Eight hexadecimal digits and the terminating null.
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08x", Fnv1a(key));
  return (readable.empty() ? std::string("product") : readable) + "-" + hash;
}

// Must agree with RecordStem: headers that are equal here have to give the same stem, or Claim
// would miss the existing record. In both, the product counts with its case and the destination
// without it, so C:\App and c:\APP are one place.
bool SameInstallation(const RecordHeader& a, const RecordHeader& b) {
  return a.product == b.product && EqualsIgnoringAsciiCase(a.destination, b.destination);
}

std::string RecordStore::RecordsDirectory() const { return folder_ + "\\installed"; }

std::string RecordStore::RecordPath(const std::string& stem) const {
  return RecordsDirectory() + "\\" + stem + std::string(kRecordSuffix);
}

std::string RecordStore::JournalPath(const std::string& stem) const {
  return RecordsDirectory() + "\\" + stem + std::string(kJournalSuffix);
}

// For messages only: a path the host cannot translate is shown as the store spells it.
std::string RecordStore::Shown(const std::string& path) const {
  std::string shown;
  if (host_->HostPath(path, &shown) != HostError::kNone) shown = path;
  return shown;
}

// Asks for the folder again without creating it, and reports whatever the host answers as not
// found. Ownership is not checked here; Open and ReadPrivateFile do that.
Problem RecordStore::Reachable() const {
  // Without the folder opened as the host's user folder, its paths would
  // be plain host paths, with links followed: nothing is done then.
  if (!folder_.empty() && host_->AddUserFolder(folder_, false) == HostError::kNone) {
    return Problem();
  }
  return Problem::NotFound((folder_.empty() ? std::string("the records' folder") : folder_) +
                           ": not there");
}

Problem RecordStore::Open(bool create) const {
  if (folder_.empty() || folder_[0] != '/') {
    return Problem::NotFound("no place for installation records (set HOME or XDG_STATE_HOME)");
  }
  if (HostError e = host_->AddUserFolder(folder_, create); e != HostError::kNone) {
    if (e == HostError::kAccessDenied) {
      return Problem::Refused(folder_ +
                              ": not used: it belongs to another user, or others may write "
                              "to it (or to a folder on its way)");
    }
    return HostProblem(folder_, e);
  }
  // The folder itself is checked before anything is made in it, so no records' directory is
  // created inside a folder that is then refused.
  HostError e = host_->CheckPrivate(folder_);
  if (e == HostError::kNone && create) {
    const HostError made = host_->CreateDirectory(RecordsDirectory());
    // An existing directory is the usual case after the first run; whether it may be used is
    // decided by the check below.
    if (made != HostError::kNone && made != HostError::kFileExists) {
      return HostProblem(Shown(RecordsDirectory()), made);
    }
  }
  // Follows the check that set `e`, so that the message names the folder or the directory,
  // whichever failed.
  std::string shown = folder_;
  if (e == HostError::kNone) {
    e = host_->CheckPrivate(RecordsDirectory());
    shown = Shown(RecordsDirectory());
    if (e == HostError::kFileNotFound && !create) e = HostError::kNone;  // no records yet
  }
  if (e == HostError::kNone) return Problem();
  return Refusal(shown, e);
}

// Not found is returned only when the file is absent at the check or has gone by the time it is
// opened. Other failures keep another kind, because Load would otherwise carry on as if the file
// did not exist.
Problem RecordStore::ReadPrivateFile(const std::string& path, std::string* bytes) const {
  HostError e = host_->CheckPrivate(path);
  if (e == HostError::kFileNotFound || e == HostError::kPathNotFound) {
    return HostProblem(Shown(path), e);
  }
  if (e != HostError::kNone) return Refusal(Shown(path), e);
  // Opened without blocking, and only as a regular file: a FIFO at the
  // name is refused, not waited on.
  int handle = -1;
  e = host_->Open(path, OpenMode::kReadOnly, &handle);
  if (e == HostError::kFileNotFound) return HostProblem(Shown(path), e);
  if (e == HostError::kAccessDenied) {
    return Problem::Refused(Shown(path) + ": not a regular file, or not readable");
  }
  if (e != HostError::kNone) {
    // It was there a moment ago: whatever keeps it from being read now is
    // no absence.
    const Problem refused = Refusal(Shown(path), e);
    if (refused.kind() != Problem::Kind::kNotFound) return refused;
    return Problem::IoError(refused.message());
  }
  e = ReadToEnd(*host_, handle, kMaxRecordBytes, bytes);
  // Closed before the result is looked at, so a failed or oversized read does not leak the handle.
  host_->Close(handle);
  if (e == HostError::kNotEnoughMemory) {
    return Problem::InvalidInput(Shown(path) + ": too large for a record");
  }
  if (e != HostError::kNone) return Problem::IoError(Shown(path) + ": " + HostErrorName(e));
  return Problem();
}

// Either file alone is enough, and both are merged. A file that is there but cannot be read or
// parsed fails the whole load, even when the other one is good, so a caller does not take half the
// history for all of it.
Problem RecordStore::Load(const std::string& stem, StoredRecord* stored, bool withJournal) const {
  *stored = StoredRecord();
  stored->stem = stem;
  if (Problem reachable = Reachable(); !reachable.ok()) return reachable;
  std::string recordText, journalText;
  const Problem recordRead = ReadPrivateFile(RecordPath(stem), &recordText);
  if (!recordRead.ok() && recordRead.kind() != Problem::Kind::kNotFound) return recordRead;
  const bool haveRecord = recordRead.ok();
  bool haveJournal = false;
  if (withJournal) {
    const Problem journalRead = ReadPrivateFile(JournalPath(stem), &journalText);
    if (!journalRead.ok() && journalRead.kind() != Problem::Kind::kNotFound) return journalRead;
    // A lock taken, nothing written yet (or a run that ended without a
    // change): no journal.
    haveJournal = journalRead.ok() && !journalText.empty();
  }
  if (!haveRecord && !haveJournal) return Problem::NotFound(stem + ": no such record");
  if (haveRecord) {
    if (Problem parsed = ParseRecordText(recordText, &stored->record); !parsed.ok()) {
      return parsed.Within(Shown(RecordPath(stem)) + ": ");
    }
  }
  if (haveJournal) {
    // Parsed apart from the record, so that its header can be compared before anything is merged.
    InstallRecord run;
    if (Problem parsed = ParseRecordText(journalText, &run); !parsed.ok()) {
      return parsed.Within(Shown(JournalPath(stem)) + ": ");
    }
    if (haveRecord && !SameInstallation(run.header, stored->record.header)) {
      // A journal of another installation never merges into this record.
      return Problem::InvalidInput(Shown(JournalPath(stem)) +
                                   ": of another installation than its record");
    }
    if (haveRecord) {
      MergeRecord(run, &stored->record);
    } else {
      // A first run that ended early has no finished record, so its journal stands as the record.
      stored->record = std::move(run);
    }
    // Set for any journal with content; the lock is not consulted here.
    stored->interrupted = true;
  }
  return Problem();
}

// A shortcut that gives way to Load whenever the head and tail do not suffice, so that Load gives
// the answer or the reason. It does not call Reachable itself and relies on ListWith having opened
// the folder.
Problem RecordStore::LoadHeader(const std::string& stem, StoredRecord* stored) const {
  auto whole = [&] { return Load(stem, stored, true); };
  *stored = StoredRecord();
  stored->stem = stem;
  const std::string path = RecordPath(stem);
  HostError e = host_->CheckPrivate(path);
  int handle = -1;
  if (e == HostError::kNone) e = host_->Open(path, OpenMode::kReadOnly, &handle);
  if (e != HostError::kNone) return whole();  // which says why
  std::int64_t size = 0;
  std::string head(kHeadBytes, '\0'), tail(kTailBytes, '\0');
  std::size_t headGot = 0, tailGot = 0;
  bool read = host_->Seek(handle, 0, SeekOrigin::kEnd, &size) == HostError::kNone &&
              host_->ReadAt(handle, 0, head.data(), head.size(), &headGot) == HostError::kNone;
  // The head already covers the file, so reading it whole costs little. A file of 9,000 bytes ends
  // here; one of 20,000 goes on with a head of 16,384 bytes and a tail that starts at 19,488.
  const bool small = read && size >= 0 && static_cast<std::uint64_t>(size) <= headGot;
  // The size test keeps the unsigned subtraction below from wrapping round.
  if (read && !small && size > static_cast<std::int64_t>(tail.size())) {
    read = host_->ReadAt(handle, static_cast<std::uint64_t>(size) - tail.size(), tail.data(),
                         tail.size(), &tailGot) == HostError::kNone;
  }
  host_->Close(handle);
  if (!read || small || tailGot == 0) return whole();
  head.resize(headGot);
  tail.resize(tailGot);
  // The header and drive lines, up to the first line of another kind.
  std::string text;
  bool headerEnds = false;
  for (std::size_t at = 0; !headerEnds;) {
    const std::size_t end = head.find('\n', at);
    // A line cut off by the end of the head is not judged. If no other kind of line was seen by
    // then, more drives could follow, and the file is read whole.
    if (end == std::string::npos) break;
    const std::string_view line = std::string_view(head).substr(at, end - at + 1);
    std::optional<RecordLine> parsed = RecordLine::Parse(line.substr(0, line.size() - 1));
    // A line that does not parse has an empty kind and so ends the header like an event line
    // would.
    const std::string kind = parsed ? parsed->String("kind") : std::string();
    if (kind == "installation" || kind == "drive") {
      text += line;
    } else {
      headerEnds = true;
    }
    at = end + 1;
  }
  if (!headerEnds) return whole();
  // The last whole line, when it is the end.
  std::string_view last = tail;
  // Without its final line feed, the search below finds the one before the last line instead of
  // the one after it.
  if (!last.empty() && last.back() == '\n') last.remove_suffix(1);
  const std::size_t start = last.rfind('\n');
  if (start != std::string_view::npos) {
    last = last.substr(start + 1);
    std::optional<RecordLine> parsed = RecordLine::Parse(last);
    // Text without an end line is still parsed, so a record that lacks one is not turned away at
    // this point.
    if (parsed && parsed->String("kind") == "end") text.append(last).append("\n");
  }
  if (Problem parsed = ParseRecordText(text, &stored->record); !parsed.ok()) {
    return parsed.Within(Shown(path) + ": ");
  }
  return Problem();
}

std::vector<StoredRecord> RecordStore::List(std::vector<Problem>* problems) const {
  return ListWith(false, problems);
}

std::vector<StoredRecord> RecordStore::ListHeaders(std::vector<Problem>* problems) const {
  return ListWith(true, problems);
}

// Stems come from both kinds of file, so an installation that has only a journal is listed too.
// One bad record adds a Problem and does not stop the others.
std::vector<StoredRecord> RecordStore::ListWith(bool headersOnly,
                                               std::vector<Problem>* problems) const {
  std::vector<StoredRecord> records;
  if (Problem opened = Open(false); !opened.ok()) {
    // No folder yet means no records; a refused one is said.
    if (problems && opened.kind() == Problem::Kind::kRefused) problems->push_back(opened);
    return records;
  }
  std::vector<std::string> names, stems, journalled;
  if (host_->ListDirectory(RecordsDirectory(), &names) != HostError::kNone) return records;
  for (const std::string& name : names) {
    for (std::string_view suffix : {kRecordSuffix, kJournalSuffix}) {
      // The name must be longer than the suffix: a file called just ".record" has no stem.
      if (name.size() > suffix.size() &&
          std::string_view(name).substr(name.size() - suffix.size()) == suffix) {
        stems.emplace_back(name.substr(0, name.size() - suffix.size()));
        if (suffix == kJournalSuffix) journalled.push_back(stems.back());
      }
    }
  }
  // Sorted for the binary search below. The stems are sorted so that unique can drop the repeat:
  // a.record and a.journal both give "a", which must be loaded once.
  std::sort(journalled.begin(), journalled.end());
  std::sort(stems.begin(), stems.end());
  stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
  for (const std::string& stem : stems) {
    StoredRecord stored;
    // A journal's lines are read over the record: the whole of both, then.
    const bool header =
        headersOnly && !std::binary_search(journalled.begin(), journalled.end(), stem);
    const Problem loaded = header ? LoadHeader(stem, &stored) : Load(stem, &stored, true);
    // Not found is passed over silently: the stem had only an empty journal, or its files went
    // after the directory was read.
    if (loaded.ok()) {
      records.push_back(std::move(stored));
    } else if (problems && loaded.kind() != Problem::Kind::kNotFound) {
      problems->push_back(loaded);
    }
  }
  return records;
}

Problem RecordStore::Write(const std::string& stem, const InstallRecord& record,
                           bool dropJournal) const {
  if (Problem reachable = Reachable(); !reachable.ok()) return reachable;
  const CodePage& codePage = CodePage::Shared(record.header.codePage);
  std::string text = RecordHeaderText(record.header, codePage);
  for (const RecordedEvent& e : record.events) AppendRecordEventText(text, e, codePage);
  // A record still running gets no end line.
  if (record.header.state != RecordState::kRunning) {
    text += RecordEndText(record.header.state, record.header.finished);
  }
  // The record is replaced before the journal is dropped. A stop in between leaves both files,
  // which Load can still merge; the other order could lose the run's lines.
  if (HostError e = host_->ReplaceFile(RecordPath(stem), text); e != HostError::kNone) {
    return HostProblem(Shown(RecordPath(stem)), e);
  }
  if (!dropJournal) return Problem();
  const HostError dropped = host_->Delete(JournalPath(stem));
  if (dropped != HostError::kNone && dropped != HostError::kFileNotFound) {
    return HostProblem(Shown(JournalPath(stem)), dropped);
  }
  return Problem();
}

// Any answer but not found counts as there, even an error, so a record that cannot be queried is
// not taken for a missing one.
bool RecordStore::HasRecord(const std::string& stem) const {
  if (!Reachable().ok()) return false;
  FileStatus3 info;
  const HostError e = host_->QueryPathInfo(RecordPath(stem), &info);
  return e != HostError::kFileNotFound && e != HostError::kPathNotFound;
}

// A single rename, with nothing parsed or rewritten; the journal's name is given up by it.
Problem RecordStore::Promote(const std::string& stem) const {
  if (Problem reachable = Reachable(); !reachable.ok()) return reachable;
  if (HostError e = host_->Rename(JournalPath(stem), RecordPath(stem)); e != HostError::kNone) {
    return HostProblem(Shown(RecordPath(stem)), e);
  }
  return Problem();
}

Problem RecordStore::Remove(const std::string& stem) const {
  if (Problem reachable = Reachable(); !reachable.ok()) return reachable;
  Problem removed;  // the last file that could not be removed, when one could not
  // Both files are tried even when the first cannot be deleted, and a missing one is no failure.
  // If both fail, the journal's Problem is the one returned.
  for (const std::string& path : {RecordPath(stem), JournalPath(stem)}) {
    const HostError e = host_->Delete(path);
    if (e != HostError::kNone && e != HostError::kFileNotFound) removed = HostProblem(Shown(path), e);
  }
  return removed;
}

// On success the caller owns *lock and has to give it back through Unlock.
Problem RecordStore::Lock(const std::string& stem, int* lock) const {
  if (Problem reachable = Reachable(); !reachable.ok()) return reachable;
  const HostError e = host_->LockFile(JournalPath(stem), kLockWaitSeconds, lock);
  if (e == HostError::kNone) return Problem();
  if (e == HostError::kSharingViolation) {
    return Problem::IoError("another run of this installation is under way (" +
                            Shown(JournalPath(stem)) + " is locked); try again when it has ended");
  }
  if (e == HostError::kAccessDenied) {
    return Problem::Refused(Shown(JournalPath(stem)) + ": not a regular file");
  }
  return Refusal(Shown(JournalPath(stem)), e);
}

Problem RecordStore::Claim(const RecordHeader& header, std::string* stem, int* lock) const {
  const std::string base = RecordStem(header.product, header.destination);
  for (int i = 1; i <= kStemCandidates; ++i) {
    // For a base of "app-1234abcd" the candidates are that name, then "app-1234abcd-2" up to
    // "app-1234abcd-16".
    const std::string candidate = i == 1 ? base : base + "-" + std::to_string(i);
    int held = -1;
    // Locked before it is loaded, so that another run cannot claim the name between the look and
    // the claim. A busy candidate ends the search: it may be this very installation, and moving on
    // would give it a second record.
    if (Problem locked = Lock(candidate, &held); !locked.ok()) return locked;
    StoredRecord stored;
    const Problem loaded = Load(candidate, &stored, true);
    if (loaded.kind() == Problem::Kind::kNotFound ||
        (loaded.ok() && SameInstallation(stored.record.header, header))) {
      *stem = candidate;
      *lock = held;
      return Problem();
    }
    // Released before the next candidate or the error return, so at most one lock is held at a
    // time.
    host_->Unlock(held);
    if (!loaded.ok()) return loaded;  // a record that cannot be read is not passed over
  }
  // Every name this installation could take is another's: planted, or a
  // run of chances no one meets.
  return Problem::Refused("no free name for the record of " + header.product);
}

// The pointers lead into `records`, so they last only while that vector is neither changed nor
// destroyed.
std::vector<const StoredRecord*> MatchRecords(const std::vector<StoredRecord>& records,
                                              std::string_view name) {
  std::string given(name);
  while (given.size() > 3 && (given.back() == '\\' || given.back() == '/')) given.pop_back();
  std::vector<const StoredRecord*> found;
  for (const StoredRecord& stored : records) {
    const RecordHeader& h = stored.record.header;
    const CodePage& codePage = CodePage::Shared(h.codePage);
    // The command line is UTF-8; the record's names are in its code page.
    for (const std::string& candidate : {h.product, h.name, h.destination}) {
      // Empty fields are skipped, or an empty NAME would match a record that lacks one of them.
      if (!candidate.empty() && EqualsIgnoringAsciiCase(given, codePage.ToUtf8(candidate))) {
        found.push_back(&stored);
        break;
      }
    }
    // Checking the last pointer keeps a record that matched by name from being added again by its
    // stem.
    if ((found.empty() || found.back() != &stored) && given == stored.stem)
      found.push_back(&stored);
  }
  return found;
}

}  // namespace varno
