// Where installation records are kept: one pair of files per product and
// destination in $XDG_STATE_HOME/varno/installed/ (by default
// ~/.local/state/varno/installed/), never on the product's drives. NAME.record
// holds a finished record, replaced whole; NAME.journal the lines of a run
// as it goes, appended, until the run ends and folds them into the record.
// A journal that outlives its run (the run was killed) still counts: what
// it holds is read over the record.

#ifndef VARNO_RECORD_RECORD_STORE_H_
#define VARNO_RECORD_RECORD_STORE_H_

#include <string>
#include <string_view>
#include <vector>

#include "record/install_record.h"

namespace varno {

// The records' directory for the user, from the environment; empty when
// neither XDG_STATE_HOME nor HOME is an absolute path.
std::string DefaultRecordDirectory();

// The file name stem of the record of a product (its name and version
// text) installed at a destination: readable, and unique for the pair.
std::string RecordStem(std::string_view product, std::string_view destination);

struct StoredRecord {
  std::string stem;
  InstallRecord record;
  bool interrupted = false;  // a journal outlived its run
};

class RecordStore {
 public:
  explicit RecordStore(std::string directory) : directory_(std::move(directory)) {}
  const std::string& directory() const { return directory_; }

  // Every record, by stem; records that cannot be read are named in
  // *problems ("NAME.record: line 3 is not a record line").
  std::vector<StoredRecord> List(std::vector<std::string>* problems) const;
  // One record: false when there is neither file. Without `withJournal`
  // only the finished record is read.
  bool Load(const std::string& stem, StoredRecord* stored, std::string* error,
            bool withJournal = true) const;

  // Writes the record whole (a temporary file, synced, renamed over it) and
  // drops its journal.
  bool Write(const std::string& stem, const InstallRecord& record, std::string* error) const;
  // Makes a finished journal (synced by its writer) the record, when there
  // was none: what it holds is the whole record already.
  bool Promote(const std::string& stem, std::string* error) const;
  // Whether a finished record is there; whether a journal is.
  bool HasRecord(const std::string& stem) const;
  bool HasJournal(const std::string& stem) const;
  // Removes both files.
  bool Remove(const std::string& stem, std::string* error) const;

  // The journal's path, and making the directory (private to the user).
  std::string JournalPath(const std::string& stem) const;
  bool MakeDirectory(std::string* error) const;

 private:
  std::string RecordPath(const std::string& stem) const;
  std::string directory_;
};

// The records a NAME given on the command line (UTF-8) means: those whose
// product name and version text, application name, destination (a system
// path such as C:\TALLYBRD) or record stem equal it, ignoring the case of
// ASCII letters.
std::vector<const StoredRecord*> MatchRecords(const std::vector<StoredRecord>& records,
                                              std::string_view name);

}  // namespace varno

#endif  // VARNO_RECORD_RECORD_STORE_H_
