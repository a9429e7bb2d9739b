// What the copy keeps from one file entry to the next: whether the user has
// left it, and the standing answer of the overwrite question. The copy
// engine reads it; the dialogs that run while it copies (the progress
// dialog's Cancel, the disk prompt, the overwrite question) change it.

#ifndef VARNO_TRANSFER_COPY_STATE_H_
#define VARNO_TRANSFER_COPY_STATE_H_

namespace varno {

// The answer "Yes to all" or "No to all" gave for every file still to come.
enum class StandingAnswer { kAsk, kYesToAll, kNoToAll };

struct CopyState {
  bool cancelled = false;  // the user confirmed leaving, or a stop signal came
  StandingAnswer standingAnswer = StandingAnswer::kAsk;
};

}  // namespace varno

#endif  // VARNO_TRANSFER_COPY_STATE_H_
