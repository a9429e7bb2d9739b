// varno: installs a product from its distribution directory. The command
// line is read here, the front end and the host are set up, and the run
// itself is RunInstaller's.

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "frontends/frontend.h"
#include "frontends/silent/silent_front_end.h"
#include "frontends/text/text_front_end.h"
#include "host/drive_map.h"
#include "host/log_file.h"
#include "host/posix_host.h"
#include "host/standard_streams.h"
#include "resources/dialog_ids.h"
#include "session/session.h"
#include "shell/command_line.h"
#include "shell/dry_run.h"
#include "record/record_store.h"
#include "record/record_writer.h"
#include "record/recording_host.h"
#include "shell/program.h"
#include "shell/progress_display.h"
#include "shell/recording_file.h"
#include "shell/run_log.h"
#include "shell/record_commands.h"
#include "text/code_page.h"

#ifndef VARNO_VERSION
#define VARNO_VERSION "unknown"
#endif

namespace varno {
namespace {

constexpr int kUsageError = 2;
// The window system could not be set up (and nothing else could be
// asked): nothing was installed, or removed, and the status says so.
constexpr int kNotInstalled = 0;
constexpr int kNotRemoved = 1;

int UsageError(const std::string& what) {
  std::cerr << "varno: " << what << "\nTry 'varno --help'.\n";
  return kUsageError;
}

std::string WorkingDirectory() {
  std::string buffer(4096, '\0');
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

// The start directory as the system writes it, while the host still has
// it current: on the drive whose directory holds it, else as a host path
// in the code page (empty when the code page cannot write its name, or a
// name holds the separator the system reads as one).
std::string StartDirectoryPath(Host& host, const std::string& cwd, const CodePage& codePage) {
  const int drive = host.DefaultDrive();
  if (drive >= 1 && drive <= 26) {
    std::string below;
    if (host.CurrentDirectory(drive, &below) != HostError::kNone) return std::string();
    std::string path = {static_cast<char>('A' + drive - 1), ':', '\\'};
    if (!below.empty()) path += below + "\\";
    return path;
  }
  if (cwd.find('\\') != std::string::npos) return std::string();
  bool complete = false;
  std::string path = codePage.FromUtf8(cwd, &complete);
  return complete ? path + "\\" : std::string();
}

FrontEndOptions FrontEndOptionsOf(const CommandLine& line) {
  FrontEndOptions options;
  if (line.frontend == "qt") options.kind = FrontEndKind::kQt;
  if (line.frontend == "text") options.kind = FrontEndKind::kText;
  if (line.frontend == "silent") options.kind = FrontEndKind::kSilent;
  options.responseFile = line.responseFile;
  options.verbose = line.verbose;
  if (line.destination) {
    options.givenControls.push_back({DestinationIds::kDialog, DestinationIds::kPathField, "--destination"});
  }
  if (line.components) {
    options.givenControls.push_back({ComponentsIds::kDialog, ComponentsIds::kList, "--components"});
  }
  return options;
}

// --record FILE: what the user does from now on goes to FILE, opened here
// (the window layer reaches no files) after the front end has read its
// response file, which may be the same file. Nothing without --record.
Problem StartRecording(const CommandLine& line, WindowSystemBase& ui,
                       std::unique_ptr<RecordingFile>* recording) {
  if (line.recordFile.empty()) return Problem();
  if (Problem opened = RecordingFile::Open(line.recordFile, recording); !opened.ok()) {
    return opened;
  }
  ui.StartRecording(**recording);
  return Problem();
}

void WarnOfAFailedRecording(const RecordingFile* recording) {
  if (recording != nullptr && !recording->ok()) {
    std::cerr << "varno: warning: the recorded response file could not be written\n";
  }
}

// The answers the command line gives, in the script's code page; invalid
// input for one the code page cannot write.
Problem GivenAnswersOf(const CommandLine& line, const CodePage& codePage, GivenAnswers* answers) {
  const std::pair<const std::optional<std::string>*, std::optional<std::string>*> given[] = {
      {&line.destination, &answers->destination}, {&line.components, &answers->components}};
  for (const auto& [from, to] : given) {
    if (!*from) continue;
    bool complete = false;
    *to = codePage.FromUtf8(**from, &complete);
    if (!complete) {
      return Problem::InvalidInput("'" + **from + "' has characters that code page " +
                                   std::to_string(codePage.number()) + " cannot write");
    }
  }
  answers->noExec = line.noExec;
  return Problem();
}

// varno --uninstall NAME, through the front end the options choose.
int Uninstall(const CommandLine& line, const RecordStore& records, int argc, char** argv) {
  // Only the drives the user names now: the rest are where the record says.
  DriveMap mapped;
  for (const auto& [letter, directory] : line.drives) {
    const Problem problem =
        ApplyDriveOption(std::string(1, letter) + "=" + directory, WorkingDirectory(), mapped);
    if (!problem.ok()) return UsageError(problem.message());
  }
  FrontEndOptions options = FrontEndOptionsOf(line);
  if (options.kind == FrontEndKind::kSilent && !line.yes && line.responseFile.empty()) {
    return UsageError("--uninstall with --frontend silent needs --yes, or a response file "
                      "that answers box 901");
  }
  std::unique_ptr<LogFile> logFile;
  if (!line.logFile.empty()) {
    if (Problem opened = LogFile::Open(line.logFile, LogFile::Mode::kAppend, &logFile);
        !opened.ok()) {
      return UsageError("--log " + opened.message());
    }
  }
  std::unique_ptr<RecordingFile> recording;  // outlives the front end that writes to it
  FrontEndResult frontEnd = CreateFrontEnd(options, argc, argv);
  if (!frontEnd.ui) {
    std::cerr << "varno: " << frontEnd.problem.message() << "\n";
    return frontEnd.failure == FrontEndFailure::kWindowSystem ? kNotRemoved : kUsageError;
  }
  if (Problem started = StartRecording(line, *frontEnd.ui, &recording); !started.ok()) {
    return UsageError("--record " + started.message());
  }
  if (!frontEnd.notice.empty()) std::cerr << "varno: " << frontEnd.notice << "\n";
  // What the uninstallation shows is UTF-8 already.
  frontEnd.ui->SetCodePage(CodePage::Utf8());
  // Its log: the command line, every box with its answer, the status.
  std::optional<RunLog> runLog;
  if (logFile) {
    runLog.emplace(*logFile, CodePage::Utf8(), nullptr);
    frontEnd.ui->SetWatcher(&*runLog);
    runLog->Line("start", QuotedCommandLine(std::vector<std::string>(argv, argv + argc)));
  }
  const int status = UninstallInstallation(*frontEnd.ui, records, mapped, line.uninstallName,
                                           line.yes, std::cout, std::cerr);
  if (runLog) {
    runLog->Line("end", "status " + std::to_string(status) +
                            (status == 0   ? " (removed)"
                             : status == 1 ? " (not everything removed)"
                                           : " (usage error)"));
    frontEnd.ui->SetWatcher(nullptr);
  }
  WarnOfAFailedRecording(recording.get());
  return status;
}

// *installation is set once the run is an installation, whose status says
// whether the product was installed.
int Main(int argc, char** argv, bool* installation) {
  CommandLine line;
  if (Problem parsed = ParseCommandLine(argc, argv, &line); !parsed.ok()) {
    return UsageError(parsed.message());
  }
  if (line.help) {
    std::cout << UsageText();
    return 0;
  }
  if (line.version) {
    std::cout << "varno " << VARNO_VERSION << "\n";
    return 0;
  }

  // The records are reached through a host of their own for --list and
  // --uninstall, through the installation's host (never the recording one)
  // otherwise.
  PosixHost recordHost{DriveMap()};
  const RecordStore records(recordHost, DefaultStateFolder());
  if (line.list) {
    return line.json ? ListInstallationsJson(records, line.listName, std::cout, std::cerr)
                     : ListInstallations(records, line.listName, std::cout, std::cerr);
  }
  if (!line.uninstallName.empty()) return Uninstall(line, records, argc, argv);

  *installation = true;
  std::string cwd = WorkingDirectory();
  DriveMap drives = DriveMap::WithDefaultDriveC();
  // A letter given again names the drive's next disk: the first is in the
  // drive, the others wait for the disk prompt (host paths, UTF-8 here).
  std::vector<std::pair<char, std::string>> nextDisks;
  std::string lettersGiven;
  for (const auto& [letter, directory] : line.drives) {
    DriveMap scratch;
    const bool again = lettersGiven.find(letter) != std::string::npos;
    const Problem problem =
        ApplyDriveOption(std::string(1, letter) + "=" + directory, cwd, again ? scratch : drives);
    if (!problem.ok()) return UsageError(problem.message());
    if (again) nextDisks.emplace_back(letter, *scratch.Find(letter - 'A' + 1));
    lettersGiven += letter;
  }
  std::unique_ptr<CodePage> codePage;
  if (Problem loaded =
          CodePage::Load(line.codePage != 0 ? line.codePage : CodePage::kDefault, &codePage);
      !loaded.ok()) {
    return UsageError("--codepage: " + loaded.message());
  }
  std::string source;
  if (Problem resolved = ResolveSourceDirectory(line, cwd, &source); !resolved.ok()) {
    return UsageError(resolved.message());
  }
  // The source joins the script's text, so it is written in its code page.
  bool complete = false;
  std::string written = codePage->FromUtf8(source, &complete);
  if (!complete) {
    return UsageError("the source '" + source + "' has characters that code page " +
                      std::to_string(codePage->number()) + " cannot write");
  }
  source = std::move(written);
  for (auto& [letter, place] : nextDisks) {
    std::string inCodePage = codePage->FromUtf8(place, &complete);
    if (!complete) {
      return UsageError("--drive " + std::string(1, letter) + "=" + place + " has characters that code page " +
                        std::to_string(codePage->number()) + " cannot write");
    }
    place = std::move(inCodePage);
  }
  GivenAnswers answers;
  if (Problem given = GivenAnswersOf(line, *codePage, &answers); !given.ok()) {
    return UsageError(given.message());
  }
  std::unique_ptr<LogFile> logFile;
  // A dry run writes nothing but its listing: no log either.
  if (!line.logFile.empty() && !line.dryRun) {
    if (Problem opened = LogFile::Open(line.logFile, LogFile::Mode::kAppend, &logFile);
        !opened.ok()) {
      return UsageError("--log " + opened.message());
    }
  }
  // What the log says of the drives, before the host takes the map.
  std::vector<std::string> driveLines;
  for (int drive = 1; drive <= 26; ++drive) {
    if (const std::string* directory = drives.Find(drive)) {
      driveLines.push_back(std::string(1, static_cast<char>('A' + drive - 1)) + ": " + *directory +
                           (drives.IsImage(drive) ? " (image)" : ""));
    }
  }

  // What the silent front end prints goes beside the progress line.
  BesideProgress besideProgress(std::cerr);
  std::ostream messages(&besideProgress);
  FrontEndOptions options = FrontEndOptionsOf(line);
  options.messages = &messages;
  std::unique_ptr<RecordingFile> recording;  // outlives the front end that writes to it
  FrontEndResult frontEnd = CreateFrontEnd(options, argc, argv);
  if (!frontEnd.ui) {
    std::cerr << "varno: " << frontEnd.problem.message() << "\n";
    return frontEnd.failure == FrontEndFailure::kWindowSystem ? kNotInstalled : kUsageError;
  }
  if (Problem started = StartRecording(line, *frontEnd.ui, &recording); !started.ok()) {
    return UsageError("--record " + started.message());
  }
  if (!frontEnd.notice.empty()) std::cerr << "varno: " << frontEnd.notice << "\n";
  std::unique_ptr<WindowSystemBase> ui = std::move(frontEnd.ui);

  ui->SetCodePage(*codePage);
  // What the installation changes goes into its record as it happens: the
  // host notes the files and directories, the phases the rest.
  const DriveMap recordedDrives = drives;
  PosixHost realHost(std::move(drives));
  // A dry run reads through to the real host and writes nothing; what it
  // would do is listed instead of recorded.
  std::optional<DryRunHost> dryRunHost;
  std::optional<DryRunListing> dryRun;
  if (line.dryRun) {
    dryRunHost.emplace(realHost);
    dryRun.emplace(std::cout, *codePage);
  }
  Host& host = dryRunHost ? static_cast<Host&>(*dryRunHost) : realHost;
  RecordWriter record(RecordStore(host, records.folder()), recordedDrives, source);
  realHost.SetCodePage(*codePage);
  // Names without a drive (the script when no source is named, a disk
  // whose record names no drive) are looked for where varno was started,
  // on the drive that directory lies in when it lies in one.
  const bool started = host.SetStartDirectory(cwd) == HostError::kNone;
  // The log hears the run first; the record's notes pass through it, and
  // the host's failures give its error boxes their reasons.
  std::optional<RunLog> runLog;
  FailureNotingHost failures(host);
  InstallLog& kept = dryRun ? static_cast<InstallLog&>(*dryRun) : record;
  if (logFile) {
    runLog.emplace(*logFile, *codePage, &kept);
    runLog->SetFailures(&failures);
  }
  InstallLog& notes = runLog ? static_cast<InstallLog&>(*runLog) : kept;
  RecordingHost recordingHost(runLog ? static_cast<Host&>(failures) : host, notes);
  Session session(*ui, recordingHost);
  if (started) session.startDirectory = StartDirectoryPath(host, cwd, *codePage);
  session.codePage = codePage.get();
  session.log = &notes;
  session.answers = std::move(answers);
  for (auto& [letter, place] : nextDisks) session.diskChanger.Queue(letter, std::move(place));
  if (dynamic_cast<SilentFrontEnd*>(ui.get()) != nullptr) {
    session.answers.answerer = line.responseFile.empty() ? "default" : "response file";
  }
  RunReports reports;
  if (runLog) {
    ui->SetWatcher(&*runLog);
    reports.Add(&*runLog);
    runLog->Line("start", QuotedCommandLine(std::vector<std::string>(argv, argv + argc)));
    runLog->Line("frontend", dynamic_cast<SilentFrontEnd*>(ui.get())  ? "silent"
                             : dynamic_cast<TextFrontEnd*>(ui.get()) ? "text"
                                                                      : "qt");
    runLog->Line("source", source.empty() ? "(the start directory)" : codePage->ToUtf8(source));
    for (const std::string& drive : driveLines) runLog->Line("drive", drive);
    runLog->Line("codepage", std::to_string(codePage->number()));
    for (const std::string& note : frontEnd.overridden) runLog->Line("given-way", note);
  }
  // An unattended run shows its progress on a terminal, or where asked to.
  std::optional<ProgressDisplay> progress;
  const bool silent = dynamic_cast<SilentFrontEnd*>(ui.get()) != nullptr;
  const bool errorIsTerminal = isatty(STDERR_FILENO) == 1;
  if (silent && !line.quiet && (line.progress || errorIsTerminal)) {
    progress.emplace(std::cerr,
                     errorIsTerminal ? ProgressDisplay::Style::kTerminalLine
                                     : ProgressDisplay::Style::kPlainLines,
                     *codePage);
    reports.Add(&*progress);
    besideProgress.SetDisplay(&*progress);
  }
  if (dryRun) {
    reports.Add(&*dryRun);
    session.desktopStore = &*dryRun;
  }
  if (!reports.empty()) session.report = &reports;
  if (!dryRun) record.Attach(RecordedRun{session.host, *session.codePage, session.script});
  SetSourceDirectory(session, source);
  int installed = RunInstaller(session);
  if (progress) progress->Finish();
  besideProgress.SetDisplay(nullptr);
  if (!dryRun) {
    const Problem finished =
        record.Finish(installed ? RecordState::kCompleted : RecordState::kCancelled);
    if (!finished.ok()) {
      std::cerr << "varno: warning: the installation record could not be written: "
                << finished.message() << "\n";
    }
  }

  if (auto* silent = dynamic_cast<SilentFrontEnd*>(ui.get())) {
    for (const std::string& unused : silent->UnusedAnswers()) {
      std::cerr << "varno: warning: " << unused << "\n";
    }
  }
  // A command-line answer that a dialog refused is a usage error.
  const int status = session.answers.refused.empty() ? installed : kUsageError;
  if (runLog) {
    if (!session.answers.refused.empty()) runLog->Line("refused", session.answers.refused);
    runLog->Line("end", "status " + std::to_string(status) +
                            (status == 1   ? " (installed)"
                             : status == 0 ? " (not installed)"
                                           : " (usage error)"));
    ui->SetWatcher(nullptr);
    if (!logFile->ok()) std::cerr << "varno: warning: the log could not be written\n";
  }
  WarnOfAFailedRecording(recording.get());
  if (status == kUsageError) return UsageError(session.answers.refused);
  return installed;
}

}  // namespace
}  // namespace varno

// Output that did not reach standard output or error turns a success into
// status 1. An installation keeps its status, which says whether the
// product was installed (1) or not (0), as callers have always read it: a
// lost message is told, but the files are installed or not all the same.
int main(int argc, char** argv) {
  varno::WatchStandardStreams();
  bool installation = false;
  int status = varno::Main(argc, argv, &installation);
  if (!varno::StandardStreamsWritten("varno") && status == 0 && !installation) status = 1;
  return status;
}
