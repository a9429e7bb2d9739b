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

namespace varno {

// Which of the lines named `lines` the list chooses. False with `problem`
// naming the first item that is no line ("no component 'Sounds'; there
// are 1 'Bird songs', 2 'Examples'"), and for an empty list.
bool ChooseGivenComponents(std::string_view list, const std::vector<std::string>& lines,
                           std::vector<bool>* chosen, std::string* problem);

}  // namespace varno

#endif  // VARNO_COMPONENTS_GIVEN_COMPONENTS_H_
