// The Drive Problem dialog (dialog 500), which the copy shows when a file
// cannot be created on its drive (see transfer/drive_open.h).

#ifndef VARNO_MEDIA_DRIVE_PROBLEM_H_
#define VARNO_MEDIA_DRIVE_PROBLEM_H_

namespace varno {

struct ExitQuestion;
struct UiContext;

// Shows dialog 500 for drive `letter` (0: the dialog's own text stays).
// Returns 1 for Try Again, 0 when the user confirmed leaving the
// installation (`exit`'s flag is then set; the copy state is not changed
// here).
int AskDriveProblem(const UiContext& context, const ExitQuestion& exit, char letter);

}  // namespace varno

#endif  // VARNO_MEDIA_DRIVE_PROBLEM_H_
