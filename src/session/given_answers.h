// Answers given on the command line in place of the user (--destination,
// --components, --no-exec). The phases' dialogs start from them, so that a
// user sees them filled in and an unattended run takes them as its
// answers; one the dialog refuses ends the run, since nobody asked for the
// dialog's question to be put again.

#ifndef VARNO_SESSION_GIVEN_ANSWERS_H_
#define VARNO_SESSION_GIVEN_ANSWERS_H_

#include <optional>
#include <string>

namespace varno {

struct GivenAnswers {
  // The destination, in the script's code page.
  std::optional<std::string> destination;
  // The components: a comma-separated list of line numbers (from 1) and
  // component names as the dialog shows them (the script's code page), or
  // "all" or "none".
  std::optional<std::string> components;
  // Start no program at the end.
  bool noExec = false;
  // Who answers where the command line does not: "user" or "response file".
  std::string answerer = "user";
  // Why a given answer was refused ("--destination 'X': ..."); the run
  // ended there.
  std::string refused;
};

}  // namespace varno

#endif  // VARNO_SESSION_GIVEN_ANSWERS_H_
