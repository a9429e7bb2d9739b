#include "shell/progress_display.h"

#include <cstdio>
#include <ostream>

#include "text/utf8.h"

namespace varno {
namespace {

// The terminal's line is redrawn at most this often, but for a new file.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// A file name is cut to this many characters on the terminal's line.
constexpr std::size_t kShownNameCharacters = 40;

}  // namespace

std::string RateText(double bytesPerSecond) {
  char text[32];
  if (bytesPerSecond >= 1024.0 * 1024.0) {
    std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / (1024.0 * 1024.0));
  } else {
    std::snprintf(text, sizeof text, "%.0f KB/s", bytesPerSecond / 1024.0);
  }
  return text;
}

void ProgressDisplay::Report(const RunEvent& event) {
  switch (event.kind) {
    case RunEvent::Kind::kFileStarted:
      if (!started_) {
        started_ = true;
        start_ = clock_();
      }
      file_ = codePage_.ToUtf8(event.path);
      Show(false);
      break;
    case RunEvent::Kind::kProgress:
      done_ = event.size;
      total_ = event.total;
      Show(false);
      break;
    // What is said next (a disk prompt, the boxes after the copy) goes on
    // a line of its own.
    case RunEvent::Kind::kCopyEnded:
      // The figures are the script's sizes, which need not add up to
      // what was copied: a copy that is done is shown whole.
      if (event.status == 1 && total_ > 0) {
        done_ = total_;
        Show(false);
      }
      [[fallthrough]];
    case RunEvent::Kind::kDiskAsked:
      Finish();
      shownFile_.clear();  // the next redraw is at once
      break;
    default: break;
  }
}

void ProgressDisplay::Show(bool force) {
  if (total_ == 0 && file_.empty()) return;
  const int percent = total_ == 0 ? 0 : static_cast<int>(done_ * 100 / total_);
  const auto now = clock_();
  const bool newFile = file_ != shownFile_;
  if (style_ == Style::kPlainLines) {
    if (!force && !newFile && percent == shownPercent_) return;
  } else if (!force && !newFile && (percent == shownPercent_ || now - shown_ < kRedrawInterval) &&
             percent != 100) {
    return;
  }
  shown_ = now;
  shownPercent_ = percent;
  shownFile_ = file_;

  std::string line;
  char figure[8];
  std::snprintf(figure, sizeof figure, "%3d%%", percent);
  line += figure;
  line += "  ";
  const std::string_view name = Utf8Prefix(file_, kShownNameCharacters);
  line += name;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  if (seconds > 0.05 && done_ > 0) line += "  " + RateText(static_cast<double>(done_) / seconds);

  if (style_ == Style::kPlainLines) {
    out_ << "varno: progress " << line << "\n";
    out_.flush();
    return;
  }
  // Blanks over what a longer line drew before.
  const std::size_t width = Utf8Length(line);
  std::string shown = "\r" + line;
  if (width < lineWidth_) shown.append(lineWidth_ - width, ' ');
  lineWidth_ = width;
  out_ << shown;
  out_.flush();
}

BesideProgress::int_type BesideProgress::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (display_) display_->Finish();
  out_.put(traits_type::to_char_type(c));
  return out_ ? c : traits_type::eof();
}

std::streamsize BesideProgress::xsputn(const char* text, std::streamsize count) {
  if (display_ && count > 0) display_->Finish();
  out_.write(text, count);
  return out_ ? count : 0;
}

int BesideProgress::sync() {
  out_.flush();
  return out_ ? 0 : -1;
}

void ProgressDisplay::Finish() {
  if (style_ == Style::kTerminalLine && lineWidth_ > 0) {
    out_ << "\n";
    out_.flush();
    lineWidth_ = 0;
  }
}

}  // namespace varno
