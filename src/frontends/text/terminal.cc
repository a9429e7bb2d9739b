/*
 * Reads keys and edited lines from a terminal and writes text to it. The constructor turns off the
 * terminal's own line editing, echo and signal keys, and the destructor puts the saved settings
 * back. ReadLine builds on ReadKey, which turns the bytes from ReadByte into keys and skips cursor
 * sequences. While a HoldSignals object lives, SIGINT and SIGTERM are blocked except during the
 * wait in ReadByte, unless they were blocked before.
 */
#include "frontends/text/terminal.h"

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace varno {

Terminal::Terminal(int in, int out) : in_(in), out_(out) {
  // Input that is no terminal, such as a pipe, is left as it is; raw_ then stays unset and the
  // destructor restores nothing.
  if (isatty(in_) && tcgetattr(in_, &saved_) == 0) {
    termios raw = saved_;
    // Without ISIG, Ctrl+C sends no signal but arrives as byte 0x03, which ReadKey reports as
    // kInterrupt.
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_ = tcsetattr(in_, TCSANOW, &raw) == 0;
  }
}

Terminal::~Terminal() {
  if (raw_) tcsetattr(in_, TCSANOW, &saved_);
}

void Terminal::Write(std::string_view text) {
  while (!text.empty()) {
    // write may take only part of the text, so the loop goes on with the rest; an error other than
    // EINTR drops it.
    ssize_t n = write(out_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

int Terminal::Columns() const {
  winsize size{};
  // A width below 20, or none reported, counts as 80 columns.
  if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) return size.ws_col;
  return 80;
}

Terminal::HoldSignals::HoldSignals(Terminal& terminal)
    : terminal_(terminal), wasHolding_(terminal.holding_) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, &previous_);
  // In the wait the mask is the one from before, so the two signals come
  // through there unless they were blocked already.
  if (!wasHolding_) terminal_.waitMask_ = previous_;
  terminal_.holding_ = true;
}

Terminal::HoldSignals::~HoldSignals() {
  terminal_.holding_ = wasHolding_;
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int Terminal::ReadByte(int timeoutMs) {
  pollfd p{in_, POLLIN, 0};
  for (;;) {
    timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    // ppoll swaps the mask and waits in one step, so a signal that came while blocked ends the
    // wait at once instead of being missed. A negative timeout waits without end; 1500 ms becomes
    // 1 s and 500000000 ns.
    int ready = ppoll(&p, 1, timeoutMs < 0 ? nullptr : &timeout, holding_ ? &waitMask_ : nullptr);
    if (ready < 0 && errno == EINTR) return kSignal;
    if (ready < 0) return kEnd;
    if (ready == 0) return kTimeout;
    unsigned char byte = 0;
    ssize_t n = read(in_, &byte, 1);
    if (n < 0 && errno == EINTR) return kSignal;
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) return kEnd;
    return byte;
  }
}

int Terminal::ReadKey(int timeoutMs) {
  if (!pending_.empty()) {
    int key = pending_.front();
    pending_.pop_front();
    return key;
  }
  for (;;) {
    int byte = ReadByte(timeoutMs);
    if (byte == 0x03) return kInterrupt;
    if (byte != 0x1B) return byte;
    // Escape alone, or the start of a cursor or function key sequence
    // (ESC [ ... final byte, or ESC O x), whose bytes follow at once.
    int next = ReadByte(50);
    if (next == kSignal) return kSignal;
    if (next == kTimeout || next == kEnd) return kEscape;
    if (next == '[') {
      int b;
      // In ESC [ 3 ~ the '3' (0x33) lies below 0x40 and is skipped, and '~' (0x7E) ends the
      // sequence.
      do {
        b = ReadByte(50);
      } while (b >= 0 && !(b >= 0x40 && b <= 0x7E));
      if (b == kSignal) return kSignal;
    } else if (next == 'O') {
      if (ReadByte(50) == kSignal) return kSignal;
    } else {
      // This byte belongs to the next key: Escape followed by 'a' gives kEscape now and 'a' on the
      // next call.
      pending_.push_back(next == 0x03 ? kInterrupt : next);
      return kEscape;
    }
    // A skipped key sequence: go on reading.
  }
}

std::optional<std::string> Terminal::ReadLine(std::string_view prompt, std::string_view initial,
                                              int limit, NoLine* why) {
  *why = NoLine::kNone;
  std::string line(initial);
  if (limit >= 0 && static_cast<int>(line.size()) > limit) line.resize(limit);
  Write(prompt);
  Write(line);
  for (;;) {
    int key = ReadKey(-1);
    if (key == kEnd || key == kEscape || key == kInterrupt || key == kSignal) {
      *why = key == kEnd      ? NoLine::kEnded
             : key == kSignal ? NoLine::kSignal
                              : NoLine::kCancelled;
      Write("\n");
      return std::nullopt;
    }
    if (key == '\r' || key == '\n') {
      Write("\n");
      return line;
    }
    if (key == 0x7F || key == 0x08) {  // Backspace
      if (!line.empty()) {
        line.pop_back();
        // The terminal does not echo in raw mode, so the erased character is removed by stepping
        // back, writing a blank and stepping back again.
        Write("\b \b");
      }
      continue;
    }
    if (key == 0x15) {  // Ctrl+U: erase the line
      while (!line.empty()) {
        line.pop_back();
        Write("\b \b");
      }
      continue;
    }
    // Other control characters, and input beyond the limit, are ignored; a negative limit means no
    // limit.
    if (key >= 0x20 && key != 0x7F && (limit < 0 || static_cast<int>(line.size()) < limit)) {
      line += static_cast<char>(key);
      Write(std::string(1, static_cast<char>(key)));
    }
  }
}

}  // namespace varno
