// The terminal under the text front end: raw keyboard input (no echo, no
// line buffering, Ctrl+C as a key rather than a signal) while the front end
// runs, restored when it ends, and a small line editor for prompts.
//
// A signal that the program catches (SIGINT and SIGTERM while the copy
// runs) wakes a wait for a key: the wait returns kSignal. While a
// HoldSignals object lives, those two signals are held back everywhere but
// in the wait itself, so one that comes while the user is being asked can
// never slip in just before the wait and leave it blocked.

#ifndef VARNO_FRONTENDS_TEXT_TERMINAL_H_
#define VARNO_FRONTENDS_TEXT_TERMINAL_H_

#include <signal.h>
#include <termios.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace varno {

class Terminal {
 public:
  // Keys with a meaning of their own; other keys are their byte.
  static constexpr int kTimeout = -1;
  static constexpr int kEnd = -2;     // the input has ended
  static constexpr int kEscape = -3;  // Escape alone (not the start of a sequence)
  static constexpr int kInterrupt = -4;  // Ctrl+C
  static constexpr int kSignal = -5;     // a caught signal woke the wait

  Terminal(int in, int out);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Write(std::string_view text);
  // The next key within `timeoutMs` (negative: wait as long as it takes).
  // Cursor and function keys are read whole and skipped.
  int ReadKey(int timeoutMs);
  // Keeps a key for the next ReadKey.
  void Unread(int key) { pending_.push_front(key); }
  int Columns() const;

  // Why ReadLine gave no line.
  enum class NoLine {
    kNone,
    kCancelled,  // Escape or Ctrl+C
    kEnded,      // the input has ended
    kSignal,     // a caught signal woke the wait
  };
  // Reads one line after `prompt`, starting with `initial` (which the user
  // may erase), at most `limit` characters. Enter accepts; otherwise
  // nullopt, with *why saying what ended the line.
  std::optional<std::string> ReadLine(std::string_view prompt, std::string_view initial,
                                      int limit, NoLine* why);

  // Holds SIGINT and SIGTERM back, but in the terminal's waits, for its
  // lifetime (see the top of this file).
  class HoldSignals {
   public:
    explicit HoldSignals(Terminal& terminal);
    ~HoldSignals();
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;

   private:
    Terminal& terminal_;
    bool wasHolding_;
    sigset_t previous_;
  };

 private:
  int ReadByte(int timeoutMs);

  int in_;
  int out_;
  bool raw_ = false;
  termios saved_{};
  std::deque<int> pending_;
  bool holding_ = false;
  sigset_t waitMask_{};  // the signal mask during a wait while holding
};

}  // namespace varno

#endif  // VARNO_FRONTENDS_TEXT_TERMINAL_H_
