/*
 * Turns what a run does into log lines made of a UTC time, an event name and details. The
 * callbacks end in Line, which stamps the time, escapes control characters in the details and
 * hands the finished line to the file. Script texts pass through Shown on the way and arrive as
 * UTF-8, while box texts, desktop paths and stop reasons are taken as they come. Note also passes
 * its event to the record, if there is one, and an error box gets its reason from the host that
 * notes failures.
 */
#include "shell/run_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "window/window_response.h"

namespace varno {
namespace {

using Kind = InstallEvent::Kind;

std::string TimeNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder is the part within the second: 1500042 ms since the epoch gives 42, printed as
  // .042 by the %03d below.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          now.time_since_epoch())
                          .count() %
                      1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millis));
  return text;
}

// Control characters as \xNN: a line of the log is one event.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    // Unsigned, because where char is signed the bytes of a UTF-8 letter would be negative, count
    // as below 0x20 and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
}

std::string Bytes(std::uint64_t size) { return std::to_string(size) + " bytes"; }

}  // namespace

std::string QuotedCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    // An empty argument still adds its two quotes, so the line is empty here for the first
    // argument alone.
    if (!line.empty()) line += ' ';
    const bool plain = !arg.empty() && arg.find_first_not_of(
                                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "0123456789-_=.,:/\\+@%") == std::string::npos;
    if (plain) {
      line += arg;
      continue;
    }
    // Inside single quotes a POSIX shell takes every character but the quote itself literally. A
    // quote therefore closes the string, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    line += '\'';
    for (char c : arg) {
      if (c == '\'') {
        line += "'\\''";
      } else {
        line += c;
      }
    }
    line += '\'';
  }
  return line;
}

// The details are escaped and the event name is written as given. Empty details leave no blank at
// the end of the line. The result of the write is not looked at here, so a failed one does not
// stop the run.
void RunLog::Line(std::string_view event, std::string_view details) {
  std::string line = TimeNow();
  line += ' ';
  line += event;
  if (!details.empty()) {
    line += ' ';
    AppendEscaped(line, details);
  }
  line += '\n';
  file_.Write(line);
}

void RunLog::Report(const RunEvent& e) {
  using K = RunEvent::Kind;
  switch (e.kind) {
    case K::kAnswer: Line(e.subject, Shown(e.text) + " (by " + e.by + ")"); break;
    case K::kFileCopied: Line("copied", Shown(e.path) + " " + Bytes(e.size)); break;
    case K::kFileExpanded: Line("expanded", Shown(e.path) + " " + Bytes(e.size)); break;
    case K::kFileKept:
      Line("kept", Shown(e.path) + " " + Bytes(e.size) + " (by " + e.by + ")");
      break;
    case K::kDiskAsked: Line("disk-asked", Shown(e.path)); break;
    case K::kDiskAnswered:
      Line("disk-answered", e.text.empty() ? "none (the user left)" : Shown(e.text));
      break;
    case K::kProgramStarted:
      // Status 0 means the program started; any other value is read as a HostError and logged by
      // its name.
      Line("program", Shown(e.path) + (e.text.empty() ? "" : " " + Shown(e.text)) +
                          (e.status == 0 ? " (started)"
                                         : std::string(" (not started: ") +
                                               HostErrorName(static_cast<HostError>(e.status)) +
                                               ")"));
      break;
    case K::kProgramLeftOut:
      Line("program-left-out",
           Shown(e.path) + (e.text.empty() ? "" : " " + Shown(e.text)) + " (--no-exec)");
      break;
    case K::kFileStarted:
    case K::kProgress:
    case K::kCopyEnded: break;  // the progress display's, not the log's
  }
}

void RunLog::Note(const InstallEvent& e) {
  // The record gets the event first and unconverted, including the kinds that the switch below
  // leaves out of the log.
  if (record_) record_->Note(e);
  switch (e.kind) {
    case Kind::kDirectory: Line("directory", Shown(e.path)); break;
    case Kind::kProfileCreated: Line("profile-created", Shown(e.path)); break;
    case Kind::kProfileEntry:
      Line("profile-entry", Shown(e.path) + " [" + Shown(e.group) + "] " + Shown(e.key) + "=" +
                                Shown(e.value));
      break;
    // Desktop paths are host paths, not script texts, so they skip the code-page conversion.
    case Kind::kDesktopFile: Line("desktop-file", e.path); break;
    case Kind::kDesktopFolder: Line("desktop-folder", e.path); break;
    // The files, the destination and the program come as reports, which
    // say more.
    case Kind::kFile:
    case Kind::kDestination:
    case Kind::kProgram: break;
  }
}

void RunLog::BoxAnswered(const MessageBoxRequest& box, int answer) {
  std::string details = std::to_string(box.textId) + " ";
  if (!box.caption.empty()) details += box.caption + ": ";
  details += box.text;
  details += " -> ";
  const std::string_view name = AnswerName(answer);
  details += name.empty() ? "?" : name;
  // What failed since the last box is this box's reason.
  const std::string reason = failures_ ? failures_->TakeLastFailure() : std::string();
  // The failure was taken above whatever the icon, so one that came before a plain box is not
  // blamed on a later error box.
  if (box.icon == MessageIcon::kError && !reason.empty()) details += " (" + Shown(reason) + ")";
  Line(box.icon == MessageIcon::kError ? "error" : "box", details);
}

void RunLog::Stopped(const std::string& reason) { Line("stopped", reason); }

}  // namespace varno
