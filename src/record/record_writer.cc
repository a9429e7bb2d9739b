/*
 * Keeps each event twice, in memory (run_) and as a line in the journal, so that a record can
 * still be built when the journal falls short. Attach must come before Note, because the session
 * supplies the code page and the host paths. Events noted before the destination is known queue up
 * until Open fixes the stem and starts the journal. Finish then promotes the journal as it stands,
 * or writes a record from memory, merged with an earlier one if that loads.
 */
#include "record/record_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/dos_path.h"
#include "host/host.h"
#include "script/script_model.h"

namespace varno {
namespace {

using Kind = InstallEvent::Kind;

// Desktop paths are not looked up through the session's host and name no drive to record.
bool OnDrive(Kind kind) { return kind != Kind::kDesktopFile && kind != Kind::kDesktopFolder; }

}  // namespace

RecordWriter::RecordWriter(RecordStore store, DriveMap drives, std::string source)
    : store_(std::move(store)), drives_(std::move(drives)) {
  run_.header.source = std::move(source);
  run_.header.started = RecordTimeNow();
}

void RecordWriter::Attach(Session& session) {
  session_ = &session;
  run_.header.codePage = session.codePage->number();
}

// Closes the descriptor only: a run that never reached Finish keeps its journal file, for the next
// Open with the same stem to fold in.
RecordWriter::~RecordWriter() {
  if (journal_ >= 0) ::close(journal_);
}

void RecordWriter::AddDrive(const std::string& systemPath) {
  if (systemPath.size() < 2 || systemPath[1] != ':') return;
  const int drive = DriveNumber(systemPath[0]);
  if (drive == 0) return;
  // Numbers count from 1, so drive 3 gives 'A' + 3 - 1 = 'C'.
  const char letter = static_cast<char>('A' + drive - 1);
  for (const RecordDrive& d : run_.header.drives) {
    if (d.letter == letter) return;
  }
  const std::string* directory = drives_.Find(drive);
  if (directory == nullptr || drives_.IsImage(drive)) return;
  run_.header.drives.push_back(RecordDrive{letter, *directory});
  // Before the journal is open nothing is appended here: Open writes the header with the drives
  // gathered so far.
  if (journal_ >= 0) {
    RecordHeader only;
    only.drives.push_back(run_.header.drives.back());
    // Only the drive's line: the header line went first.
    const std::string text = RecordHeaderText(only, *session_->codePage);
    Append(text.substr(text.find('\n') + 1));
  }
}

void RecordWriter::Note(const InstallEvent& event) {
  if (session_ == nullptr) return;
  if (event.kind == Kind::kDestination) {
    // Only the first destination counts. Open sets the stem even when it then fails, so it is not
    // tried again, and problem_ keeps the reason for Finish.
    if (stem_.empty()) Open(event.path);
    return;
  }
  RecordedEvent recorded{event, {}};
  if (OnDrive(event.kind)) {
    std::string host;
    // A failed lookup leaves hostPath empty; the event is still recorded.
    if (session_->host.HostPath(event.path, &host) == HostError::kNone) recorded.hostPath = host;
    AddDrive(event.path);
  }
  run_.events.push_back(recorded);
  if (stem_.empty()) {
    waiting_.push_back(std::move(recorded));
  } else {
    Append(RecordEventText(recorded, *session_->codePage));
  }
}

bool RecordWriter::Open(const std::string& destination) {
  const ScriptModel* script = session_->script.get();
  RecordHeader& h = run_.header;
  h.destination = destination;
  if (script) {
    h.product = script->GetPackageName();
    h.name = script->GetApplicationName();
    h.release = script->GetSetupValue(kReleaseString);
  }
  stem_ = RecordStem(h.product, h.destination);
  if (!store_.MakeDirectory(&problem_)) return false;
  // A journal that a killed run left goes into the record first.
  StoredRecord earlier;
  std::string error;
  // This has to precede the O_TRUNC below, which wipes the earlier run's lines.
  if (store_.HasJournal(stem_) && store_.Load(stem_, &earlier, &error) && earlier.interrupted &&
      !store_.Write(stem_, earlier.record, &error)) {
    problem_ = error;
    return false;
  }
  const std::string path = store_.JournalPath(stem_);
  journal_ =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (journal_ < 0) {
    problem_ = path + ": " + std::strerror(errno);
    return false;
  }
  Append(RecordHeaderText(h, *session_->codePage));
  for (const RecordedEvent& e : waiting_) Append(RecordEventText(e, *session_->codePage));
  waiting_.clear();
  return true;
}

void RecordWriter::Append(const std::string& text) {
  if (journal_ < 0) return;
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t put = ::write(journal_, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (problem_.empty()) problem_ = store_.JournalPath(stem_) + ": " + std::strerror(errno);
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
}

bool RecordWriter::Finish(RecordState state, std::string* error) {
  if (run_.events.empty()) {
    // Nothing was changed: no record, and no journal left behind.
    if (journal_ >= 0) {
      ::close(journal_);
      journal_ = -1;
      ::unlink(store_.JournalPath(stem_).c_str());
    }
    return true;
  }
  // Changes were noted but no destination came: the script's own directory keys the record, and
  // Open writes out the waiting events.
  if (stem_.empty() && session_) Open(GetDestinationDirectory(session_->script.get()));
  if (journal_ < 0) {
    *error = problem_;
    return false;
  }
  run_.header.state = state;
  run_.header.finished = RecordTimeNow();
  Append(RecordEndText(state, run_.header.finished));
  // An append that failed earlier counts too, since the journal may then lack a line; the record
  // is built from run_ instead.
  const bool synced = ::fdatasync(journal_) == 0 && problem_.empty();
  ::close(journal_);
  journal_ = -1;
  // A first run's journal is its whole record.
  if (synced && !store_.HasRecord(stem_)) return store_.Promote(stem_, error);
  InstallRecord record;
  StoredRecord earlier;
  std::string ignored;
  // The record as it stood before this run (the journal is this run's).
  if (store_.Load(stem_, &earlier, &ignored, /*withJournal=*/false)) {
    record = std::move(earlier.record);
    MergeRecord(run_, &record);
  } else {
    record = run_;
  }
  return store_.Write(stem_, record, error);
}

}  // namespace varno
