// The commands of varno-kit. Each takes the arguments after its name and
// returns the process's exit code.

#ifndef VARNO_TOOLS_KIT_COMMANDS_H_
#define VARNO_TOOLS_KIT_COMMANDS_H_

namespace varno::kit {

int Compress(int argc, char** argv);
int Expand(int argc, char** argv);
int Scramble(int argc, char** argv);
int Unscramble(int argc, char** argv);
int Dump(int argc, char** argv);
int Check(int argc, char** argv);
int Image(int argc, char** argv);

}  // namespace varno::kit

#endif  // VARNO_TOOLS_KIT_COMMANDS_H_
