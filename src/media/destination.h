// The destination directory: dialog 200, which asks where the product goes,
// and the checks and directory creation that a destination must pass
// before the dialog closes.

#ifndef VARNO_MEDIA_DESTINATION_H_
#define VARNO_MEDIA_DESTINATION_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "media/destination_rules.h"
#include "session/given_answers.h"
#include "session/messages.h"
#include "session/ui_context.h"

namespace varno {

class Host;
class InstallLog;
class RunReport;
class ScriptModel;

// What choosing the destination reads and changes of a run: where the
// dialog is shown and its title, the script (its destination is set; none
// before one is loaded), the host the directories are made on, the command
// line's answers (the destination it gives, who answers, and the refusal
// when it is refused), the text of the last message shown (which the
// refusal names), the exit question, and the log and report the choice is
// noted in (none without them).
struct DestinationContext {
  UiContext ui;
  ScriptModel* script = nullptr;
  Host& host;
  GivenAnswers& answers;
  std::string& lastMessage;
  ExitQuestion exit;
  InstallLog* log = nullptr;
  RunReport* report = nullptr;
};

// Runs dialog 200. Returns 1 when the user continued with an accepted
// destination, which is then the script's destination directory; 0 when
// the user left the installation.
int ChooseDestination(const DestinationContext& run);

// The drive facts of a host: a drive exists when it is mapped, and allows
// blanks unless its file system is FAT (or cannot be told).
class HostDriveFacts : public DriveFacts {
 public:
  explicit HostDriveFacts(Host& host) : host_(host) {}
  bool DriveExists(char letter) override;
  bool AllowsBlanks(char letter) override;

 private:
  Host& host_;
};

// Creates the subdirectories that the script lists under keys beginning
// with A to Z beneath `destination`. 1 when all exist afterwards; 0 after
// message 19 for the first that could not be created (0 without a script).
int CreateKeyedSubdirectories(const DestinationContext& run, std::string_view destination);

// 1 when a file can be opened for writing in `destination`; 0 after
// message 36. A probe file that this check created is removed again.
int CheckDestinationWritable(const DestinationContext& run, std::string_view destination);

// The whole check of a typed destination, as Continue runs it: upper case,
// NormalizeDestination (message 22), CreateDirectoryChain (message 21),
// CreateKeyedSubdirectories, CheckDestinationWritable. 1 with `text` in
// normal form when every step passed.
int AcceptDestination(const DestinationContext& run, std::string& text);

}  // namespace varno

#endif  // VARNO_MEDIA_DESTINATION_H_
