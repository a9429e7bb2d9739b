// Where installation records are kept: one pair of files per product and
// destination in installed/ of the user's state folder ($XDG_STATE_HOME/varno,
// by default ~/.local/state/varno), never on the product's drives. NAME.record
// holds a finished record, replaced whole; NAME.journal the lines of a run
// as it goes, appended, until the run ends and folds them into the record.
// A journal that outlives its run (the run was killed) still counts: what
// it holds is read over the record.
//
// The folder is a user folder of the host (host.h): nothing in it is
// reached through a link, and a folder or file that another user owns or
// may write is refused, so that no one can hand a run a record that maps
// C: to / or names a system file. The journal's name is also the record's
// lock: a run holds it from its first journal line to the fold.

#ifndef VARNO_RECORD_RECORD_STORE_H_
#define VARNO_RECORD_RECORD_STORE_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "record/install_record.h"
#include "text/problem.h"

namespace varno {

// The user's state folder for varno, from the environment; empty when
// neither XDG_STATE_HOME nor HOME is an absolute path.
std::string DefaultStateFolder();

// The file name stem of the record of a product (its name and version
// text) installed at a destination: readable, and rarely shared; Claim
// settles a stem that two installations would share.
std::string RecordStem(std::string_view product, std::string_view destination);

// Whether two headers are of one installation: the same product and
// version text at the same destination (compared as the system does).
bool SameInstallation(const RecordHeader& a, const RecordHeader& b);

struct StoredRecord {
  std::string stem;
  InstallRecord record;
  bool interrupted = false;  // a journal outlived its run
};

// The store's calls report a Problem: not found when there is no folder
// for the records or no such record, refused (Problem::Kind::kRefused) for
// a folder or file another user owns or may write or that is a link, invalid
// input for a file that holds no record, and an I/O Problem for what the
// host could not do. The message names the file.
class RecordStore {
 public:
  // How long a run waits for another one's lock on a record.
  static constexpr int kLockWaitSeconds = 3;

  // The records below the host path `stateFolder`, reached through `host`.
  RecordStore(Host& host, std::string stateFolder)
      : host_(&host), folder_(std::move(stateFolder)) {}
  Host& host() const { return *host_; }
  const std::string& folder() const { return folder_; }

  // Opens the folder on the host, making it and its records' directory
  // when `create`. A Problem when there is no folder for it, it cannot be
  // opened or made, or it is refused: another user owns it or may write
  // it, or it is a link.
  Problem Open(bool create) const;

  // Every record, by stem; the records that cannot be read or are refused
  // give their Problems in *problems ("NAME.record: line 3 is not a record
  // line"), and so does a refused folder.
  std::vector<StoredRecord> List(std::vector<Problem>* problems) const;
  // The same, but of each record only its header and end: no events, and
  // the drives only as far as their lines follow the header. That is what
  // naming and listing installations need, read from the head and the tail
  // of each file however many files it records. A record whose run is
  // under way or was killed (it has a journal) is read whole. A line
  // between head and tail that is not a record line shows only when the
  // record is loaded.
  std::vector<StoredRecord> ListHeaders(std::vector<Problem>* problems) const;
  // One record: not found when there is neither file (an empty journal
  // counts as none), another Problem when one cannot be read or is refused.
  // Without `withJournal` only the finished record is read.
  Problem Load(const std::string& stem, StoredRecord* stored, bool withJournal = true) const;

  // The writers below hold the record's lock. Write puts the record whole
  // (through the host's one replace-file path) and drops its journal,
  // unless the run that holds the lock goes on writing it.
  Problem Write(const std::string& stem, const InstallRecord& record,
                bool dropJournal = true) const;
  // Makes a finished journal (flushed by its writer) the record, when
  // there was none: what it holds is the whole record already.
  Problem Promote(const std::string& stem) const;
  // Whether a finished record is there.
  bool HasRecord(const std::string& stem) const;
  // Removes both files.
  Problem Remove(const std::string& stem) const;

  // Takes the lock of the record `stem` (on its journal's name), waiting
  // kLockWaitSeconds for a run that holds it; a Problem saying so.
  Problem Lock(const std::string& stem, int* lock) const;
  void Unlock(int lock) const { host_->Unlock(lock); }
  // The stem and lock for a run of `header`: the stem its identity gives,
  // unless a record of another installation has it (a name shared by
  // chance, or planted), then the next free one ("-2", "-3", ...); a
  // record is never shared by two installations. A Problem when the lock
  // is held by another run or a candidate cannot be read.
  Problem Claim(const RecordHeader& header, std::string* stem, int* lock) const;

  // The host's path of the journal, for the writer.
  std::string JournalPath(const std::string& stem) const;

 private:
  std::vector<StoredRecord> ListWith(bool headersOnly, std::vector<Problem>* problems) const;
  // Load of a record without a journal, but only its header and end.
  Problem LoadHeader(const std::string& stem, StoredRecord* stored) const;
  // Whether the folder is open as a user folder of the host (not found
  // when not).
  Problem Reachable() const;
  std::string RecordsDirectory() const;
  std::string RecordPath(const std::string& stem) const;
  // The whole file, when it is there (not found when not) and the
  // user's own.
  Problem ReadPrivateFile(const std::string& path, std::string* bytes) const;
  std::string Shown(const std::string& path) const;
  Host* host_;
  std::string folder_;
};

// The records a NAME given on the command line (UTF-8) means: those whose
// product name and version text, application name, destination (a system
// path such as C:\TALLYBRD) or record stem equal it, ignoring the case of
// ASCII letters.
std::vector<const StoredRecord*> MatchRecords(const std::vector<StoredRecord>& records,
                                              std::string_view name);

}  // namespace varno

#endif  // VARNO_RECORD_RECORD_STORE_H_
