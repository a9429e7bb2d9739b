// The phases of one installation in their fixed order: destination,
// components, copy, the desktop-object question, then the profile entries.

#ifndef VARNO_SHELL_INSTALL_SEQUENCE_H_
#define VARNO_SHELL_INSTALL_SEQUENCE_H_

namespace varno {

struct Session;

// 1 when the installation completed, else 0. Shows "Install interrupt"
// when it did not and the user did not leave through the exit question.
int RunInstallSequence(Session& session);

// Components, copy and (after a completed copy) the desktop-object
// question, with one shared InstallSelection. 1 when the components and
// copy phases both completed.
int RunInstallPhases(Session& session);

}  // namespace varno

#endif  // VARNO_SHELL_INSTALL_SEQUENCE_H_
