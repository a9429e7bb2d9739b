// The components a command line names (--components LIST), read against
// the lines of the components dialog: LIST is "all", "none", or line
// numbers (from 1, as the dialog counts them) and component names (as the
// dialog shows them, ignoring the case of a to z and blanks around them),
// separated by commas.

#ifndef VARNO_COMPONENTS_GIVEN_COMPONENTS_H_
#define VARNO_COMPONENTS_GIVEN_COMPONENTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "text/problem.h"

namespace varno {

// Which of the lines named `lines` the list chooses, into *chosen.
// Invalid input, naming the first item that is no line ("no component
// 'Sounds'; there are 1 'Bird songs', 2 'Examples'"), and for an empty
// list; *chosen is left as it was then.
Problem ChooseGivenComponents(std::string_view list, const std::vector<std::string>& lines,
                              std::vector<bool>* chosen);

}  // namespace varno

#endif  // VARNO_COMPONENTS_GIVEN_COMPONENTS_H_
