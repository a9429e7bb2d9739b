// Response files: the answers an unattended installation gives to its dialogs
// and message boxes, in a small line-based text format that people write by
// hand and that --record writes from what a user did.
//
//   # comment lines start with '#'; blank lines are ignored
//   dialog 200                  one answer for dialog 200, consumed when the
//     type 100 "D:\PROGRAMS"    dialog next waits for its user
//     press 1
//   box 22 ok                   one answer for the message box of string 22
//   dialog 700
//     deselect 100 2 3          list box 100: lines 2 and 3 (counted from 1)
//     select 100 1
//     press 1
//   dialog 800
//     press 2 after 65536 bytes pressed once the progress counts sent to the
//                               dialog add up to 65536 bytes
//
// Several answers for the same dialog or box are used in turn, so a retry
// can be scripted. An answer without `press` presses the default button.
// The text of `type` is everything between the first and the last double
// quote of its line, taken as it stands (backslashes are plain characters).
// Keywords and answer names (ok, cancel, retry, yes, no) ignore case.

#ifndef VARNO_WINDOW_WINDOW_RESPONSE_H_
#define VARNO_WINDOW_WINDOW_RESPONSE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/problem.h"
#include "window/dialog_template.h"

namespace varno {

struct ResponseAction {
  enum Kind { kType, kSelect, kDeselect, kPress };
  Kind kind = kPress;
  std::uint16_t control = 0;
  int line = 0;  // select and deselect: the list line, from 1
  std::string text;  // type
  bool hasAfter = false;  // press: wait until the dialog's progress reached afterBytes
  std::int64_t afterBytes = 0;
  int sourceLine = 0;
};

struct DialogAnswer {
  std::uint16_t dialog = 0;
  std::vector<ResponseAction> actions;  // a press, if any, is the last
  int sourceLine = 0;
};

struct BoxAnswer {
  std::uint16_t textId = 0;
  int answer = 0;  // an MBID_ value
  int sourceLine = 0;
};

struct Responses {
  std::string fileName;  // for messages: "FILE:LINE: ..."
  std::vector<DialogAnswer> dialogs;  // in file order
  std::vector<BoxAnswer> boxes;
};

// Parses `text`. On failure an invalid-input Problem whose message is
// "FILE:LINE: what is wrong".
Problem ParseResponses(std::string_view text, std::string_view fileName, Responses* out);
// Reads and parses the file `path`; an I/O Problem when it cannot be read.
Problem LoadResponses(const std::string& path, Responses* out);

// Checks every dialog answer against the dialog's template: the dialog must
// exist, `type` must name an entry field, `select` a list box and `press` a
// push button of it. `find` gives a template by id, or null. An
// invalid-input Problem names the first answer that does not fit.
Problem CheckResponses(const Responses& responses,
                       const std::function<const DialogTemplate*(std::uint16_t)>& find);

// "ok", "cancel", "retry", "yes", "no"; empty for another value.
std::string_view AnswerName(int answer);
// The MBID_ value of a name (any case), or 0.
int AnswerFromName(std::string_view name);

// The text of one answer in the file format, ending with a newline.
std::string FormatDialogAnswer(const DialogAnswer& answer);
std::string FormatBoxAnswer(const BoxAnswer& answer);

}  // namespace varno

#endif  // VARNO_WINDOW_WINDOW_RESPONSE_H_
