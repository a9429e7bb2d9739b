/*
 * Collects the events of one installation in memory and, once a destination is known, mirrors them
 * to a journal on disk. Attach comes first, since Note drops events until then. The first
 * destination event makes Note call Open, which claims the record, starts the journal and writes
 * out the events held so far; later events are appended one by one. Finish then turns the journal,
 * or the copy in memory, into the stored record.
 */
#include "record/record_writer.h"

#include <utility>

#include "host/dos_path.h"
#include "host/host.h"
#include "host/host_io.h"
#include "script/script_model.h"

namespace varno {
namespace {

using Kind = InstallEvent::Kind;

// Events of these two kinds skip the drive handling in Note: they get no host path and add no
// drive to the header.
bool OnDrive(Kind kind) { return kind != Kind::kDesktopFile && kind != Kind::kDesktopFolder; }

}  // namespace

// The store is moved from before files_ is set, so the host is taken from the member and not from
// the parameter; this relies on store_ being declared first.
RecordWriter::RecordWriter(RecordStore store, DriveMap drives, std::string source)
    : store_(std::move(store)), files_(store_.host()), drives_(std::move(drives)) {
  run_.header.source = std::move(source);
  run_.header.started = RecordTimeNow();
}

void RecordWriter::Attach(const RecordedRun& run) {
  attached_.emplace(run);
  run_.header.codePage = run.codePage.number();
}

// Without a Finish the journal is closed but not deleted, so the next Open of the same record can
// still take it in.
RecordWriter::~RecordWriter() {
  CloseJournal();
  if (lock_ >= 0) store_.Unlock(lock_);
}

void RecordWriter::CloseJournal() {
  if (journal_ >= 0) files_.Close(journal_);
  journal_ = -1;
}

// Only a refusal stops the run; other failures stay in problem_ and the installation goes on.
Problem RecordWriter::Ready() {
  if (!refused_) return Problem();
  return problem_.Within("the installation cannot be recorded: ");
}

void RecordWriter::AddDrive(const std::string& systemPath) {
  if (systemPath.size() < 2 || systemPath[1] != ':') return;
  const int drive = DriveNumber(systemPath[0]);
  if (drive == 0) return;
  // Drive 3 gives 'A' + 3 - 1, which is 'C', so paths differing only in the letter's case share
  // one entry.
  const char letter = static_cast<char>('A' + drive - 1);
  for (const RecordDrive& d : run_.header.drives) {
    if (d.letter == letter) return;
  }
  const std::string* directory = drives_.Find(drive);
  if (directory == nullptr || drives_.IsImage(drive)) return;
  run_.header.drives.push_back(RecordDrive{letter, *directory});
  if (journal_ >= 0) {
    RecordHeader only;
    only.drives.push_back(run_.header.drives.back());
    // Only the drive's line: the header line went first.
    const std::string text = RecordHeaderText(only, attached_->codePage);
    Append(text.substr(text.find('\n') + 1));
  }
}

void RecordWriter::Note(const InstallEvent& event) {
  if (!attached_) return;
  if (event.kind == Kind::kDestination) {
    if (stem_.empty()) Open(event.path);
    return;
  }
  RecordedEvent recorded{event, {}};
  if (OnDrive(event.kind)) {
    std::string host;
    if (attached_->host.HostPath(event.path, &host) == HostError::kNone)
      recorded.hostPath = std::move(host);
    AddDrive(event.path);
  }
  if (stem_.empty()) {
    waiting_.push_back(recorded);
    run_.events.push_back(std::move(recorded));
    return;
  }
  // One line a file: written into storage kept from line to line.
  line_.clear();
  // The text is made before the event is moved into run_, which leaves `recorded` without its
  // contents.
  AppendRecordEventText(line_, recorded, attached_->codePage);
  run_.events.push_back(std::move(recorded));
  Append(line_);
}

bool RecordWriter::Open(const std::string& destination) {
  const ScriptModel* script = attached_->script.get();
  RecordHeader& h = run_.header;
  h.destination = destination;
  if (script) {
    h.product = script->GetPackageName();
    h.name = script->GetApplicationName();
    h.release = script->GetSetupValue(kReleaseString);
  }
  if (Problem opened = store_.Open(true); !opened.ok()) {
    problem_ = opened;
    refused_ = opened.kind() == Problem::Kind::kRefused;
    return false;
  }
  // The record is this installation's alone, and this run's until Finish.
  if (Problem claimed = store_.Claim(h, &stem_, &lock_); !claimed.ok()) {
    problem_ = claimed;
    refused_ = true;
    stem_.clear();
    return false;
  }
  // A journal that a killed run left goes into the record first.
  StoredRecord earlier;
  if (store_.Load(stem_, &earlier).ok() && earlier.interrupted) {
    // A failure here returns before the journal is replaced below, so the earlier run's lines are
    // not lost.
    if (Problem written = store_.Write(stem_, earlier.record, /*dropJournal=*/false);
        !written.ok()) {
      problem_ = written;
      return false;
    }
  }
  const std::string path = store_.JournalPath(stem_);
  // The lock made the journal; what it held is in the record now.
  if (HostError e = files_.Open(path, OpenMode::kCreateOrReplace, &journal_);
      e != HostError::kNone) {
    journal_ = -1;
    problem_ = Problem::IoError(path + ": " + HostErrorName(e));
    return false;
  }
  // Drives met while events were waiting are already in this header; AddDrive writes lines of its
  // own only once the journal is open.
  Append(RecordHeaderText(h, attached_->codePage));
  for (const RecordedEvent& e : waiting_) Append(RecordEventText(e, attached_->codePage));
  waiting_.clear();
  return true;
}

void RecordWriter::Append(const std::string& text) {
  if (journal_ < 0) return;
  const HostError e = WriteAll(files_, journal_, text.data(), text.size());
  if (e != HostError::kNone && problem_.ok()) {
    problem_ = Problem::IoError(store_.JournalPath(stem_) + ": " + HostErrorName(e));
  }
}

Problem RecordWriter::Finish(RecordState state) {
  if (run_.events.empty()) {
    // Nothing was changed: no record, and no journal left behind.
    if (journal_ >= 0) {
      CloseJournal();
      files_.Delete(store_.JournalPath(stem_));
    }
    if (lock_ >= 0) store_.Unlock(std::exchange(lock_, -1));
    return Problem();
  }
  if (stem_.empty() && attached_ && !refused_)
    Open(GetDestinationDirectory(attached_->script.get()));
  if (journal_ < 0) return problem_;  // set by the Open that failed
  run_.header.state = state;
  run_.header.finished = RecordTimeNow();
  Append(RecordEndText(state, run_.header.finished));
  CloseJournal();
  // Flush runs even after an earlier failure. If any append failed, the journal may lack lines, so
  // it is not promoted and the record is written from run_, which has every event.
  const bool synced = files_.Flush() == HostError::kNone && problem_.ok();
  // A first run's journal is its whole record.
  Problem stored;
  if (synced && !store_.HasRecord(stem_)) {
    stored = store_.Promote(stem_);
  } else {
    InstallRecord record;
    StoredRecord earlier;
    // The record as it stood before this run (the journal is this run's).
    if (store_.Load(stem_, &earlier, /*withJournal=*/false).ok()) {
      record = std::move(earlier.record);
      MergeRecord(run_, &record);
    } else {
      record = run_;
    }
    stored = store_.Write(stem_, record);
  }
  // Released only after the record is stored; the exchange leaves -1, so the destructor does not
  // unlock again.
  store_.Unlock(std::exchange(lock_, -1));
  return stored;
}

}  // namespace varno
