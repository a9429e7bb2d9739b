// The terminal under the text front end: raw keyboard input (no echo, no
// line buffering, Ctrl+C as a key rather than a signal) while the front end
// runs, restored when it ends, and a small line editor for prompts.

#ifndef VARNO_FRONTENDS_TEXT_TERMINAL_H_
#define VARNO_FRONTENDS_TEXT_TERMINAL_H_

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

  // Reads one line after `prompt`, starting with `initial` (which the user
  // may erase), at most `limit` characters. Enter accepts; Escape or Ctrl+C
  // cancel (nullopt); *ended is set (and nullopt returned) when the input
  // ends.
  std::optional<std::string> ReadLine(std::string_view prompt, std::string_view initial,
                                      int limit, bool* ended);

 private:
  int ReadByte(int timeoutMs);

  int in_;
  int out_;
  bool raw_ = false;
  termios saved_{};
  std::deque<int> pending_;
};

}  // namespace varno

#endif  // VARNO_FRONTENDS_TEXT_TERMINAL_H_
