// Writes the record of the run under way (install_record.h) as it goes:
// each change the installation notes is appended to the product's journal
// at once, so that a run that is killed still leaves what it did to be
// found; Finish folds the journal into the product's record in one atomic
// replacement. The record is keyed by the product and the destination the
// user accepts; what happens before that (the destination's directories)
// waits in memory until then.

#ifndef VARNO_RECORD_RECORD_WRITER_H_
#define VARNO_RECORD_RECORD_WRITER_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/drive_map.h"
#include "record/install_record.h"
#include "record/record_store.h"
#include "script/install_log.h"
#include "text/code_page.h"

namespace varno {

class Host;
class ScriptModel;

// What the record reads of the run it records: the host that turns the
// noted paths into host paths, the code page the record's text is written
// in, and the run's script, which names the product. The script is loaded
// after the writer is attached, so the writer looks at it when it needs it.
struct RecordedRun {
  Host& host;
  const CodePage& codePage;
  const std::unique_ptr<ScriptModel>& script;  // null until loaded
};

class RecordWriter : public InstallLog {
 public:
  // `drives` is the run's drive map; `source` the source as the run was
  // given it. Nothing is noted before Attach. The record's lock is held
  // from the destination on (its first journal line) to Finish.
  RecordWriter(RecordStore store, DriveMap drives, std::string source);
  // The run whose changes are noted from now on; it outlives the writer's
  // last Note and its Finish.
  void Attach(const RecordedRun& run);
  ~RecordWriter() override;
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  void Note(const InstallEvent& event) override;
  // A Problem, saying why, when the run must not go on: another run of the
  // product at the destination holds the record, or the record's place is
  // refused (another user's, or a link). The run then stops before
  // anything else is made, so nothing is left recorded nowhere.
  Problem Ready() override;

  // Ends the run as `state`. Does nothing (and succeeds) for a run that
  // changed nothing. A Problem when the record cannot be written; the
  // journal then stays, to be read in its place.
  Problem Finish(RecordState state);

  // The first failure of the record's files, or none.
  const Problem& problem() const { return problem_; }
  // The record's stem, once known.
  const std::string& stem() const { return stem_; }

 private:
  bool Open(const std::string& destination);
  void Append(const std::string& text);
  void CloseJournal();
  void AddDrive(const std::string& systemPath);

  RecordStore store_;
  Host& files_;  // the store's host: the journal is none of the installation's files
  std::optional<RecordedRun> attached_;  // none before Attach
  DriveMap drives_;
  InstallRecord run_;
  std::vector<RecordedEvent> waiting_;  // until the destination is known
  std::string line_;                    // the journal line being written
  std::string stem_;
  int journal_ = -1;  // a handle of files_
  int lock_ = -1;
  bool refused_ = false;
  Problem problem_;
};

}  // namespace varno

#endif  // VARNO_RECORD_RECORD_WRITER_H_
