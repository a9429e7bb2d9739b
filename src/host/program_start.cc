/*
 * Turns a program path and a parameter text into an argument vector, and runs such a vector as a
 * process that is not waited for. The functions share no state. Whether a file is a Windows
 * executable and where a helper program lies are found separately and come into the vector as
 * plain arguments, so the building step touches no file. The vector's first element is what gets
 * executed, the rest are its arguments.
 */
#include "host/program_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace varno {

// A quote only switches the quoted state and does not end the word: a"b c"d gives the one word ab
// cd, and a bare "" gives an empty word. An unclosed quote runs to the end of the text. There is
// no escape, so a word cannot contain a quote character.
std::vector<std::string> SplitParameterWords(std::string_view parameters) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < parameters.size()) {
    while (i < parameters.size() && (parameters[i] == ' ' || parameters[i] == '\t')) ++i;
    // Blanks at the end of the text would otherwise add an empty last word.
    if (i == parameters.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < parameters.size(); ++i) {
      char c = parameters[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == ' ' || c == '\t')) {
        break;
      } else {
        word.push_back(c);
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

bool IsWindowsExecutable(const std::string& hostPath) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  char mark[2] = {};
  ssize_t got;
  do {
    got = read(fd, mark, sizeof mark);
  } while (got < 0 && errno == EINTR);
  close(fd);
  // A file of fewer than two bytes gives 0 or 1 here and a failed read gives -1, so both count as
  // not Windows.
  return got == 2 && mark[0] == 'M' && mark[1] == 'Z';
}

std::string FindOnPath(std::string_view program, const char* pathVariable) {
  std::string_view path = pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The test is <= so that an empty last entry is still seen: for "/bin:" the second round starts
  // at 5, the size, and searches the current directory.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view dir = path.substr(start, end - start);
    if (dir.empty()) dir = ".";
    // Built with one reserve and appends: GCC 12 warns wrongly (-Wrestrict)
    // about a string constructed from a view and then grown.
    std::string candidate;
    candidate.reserve(dir.size() + 1 + program.size());
    candidate.append(dir.data(), dir.size());
    candidate.push_back('/');
    candidate.append(program.data(), program.size());
    struct stat st;
    // Directories usually carry execute permission too, so access alone would accept one.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return {};
}

std::vector<std::string> ProgramArguments(const std::string& hostPath,
                                          std::string_view parameters, bool windowsExecutable,
                                          const std::string& winePath) {
  std::vector<std::string> argv;
  if (windowsExecutable && !winePath.empty()) argv.push_back(winePath);
  argv.push_back(hostPath);
  for (std::string& word : SplitParameterWords(parameters)) argv.push_back(std::move(word));
  return argv;
}

bool StartDetached(const std::vector<std::string>& argv, const std::string& workingDirectory) {
  if (argv.empty()) return false;
  // Everything the children need is made before fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> args;
  // The pointers lead into the strings of argv, which must stay unchanged until the fork has
  // copied them.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // Fork twice: the middle process starts a new session and ends at once,
  // so the program is adopted by init and never waits as a zombie here.
  pid_t middle = fork();
  if (middle < 0) return false;
  if (middle == 0) {
    setsid();
    // The second child is not the session's leader, so opening a terminal later cannot give it a
    // controlling one.
    pid_t program = fork();
    if (program == 0) {
      if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) {
        // stays in the installer's directory
      }
      int null = open("/dev/null", O_RDONLY);
      if (null >= 0) {
        dup2(null, 0);
        // If descriptor 0 was closed at the start, open returns 0 itself, and closing it would
        // undo the redirection.
        if (null != 0) close(null);
      }
      execvp(args[0], args.data());
      // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
      // otherwise be run and written twice.
      _exit(127);
    }
    // This exit status is how the result of the second fork gets back to the caller.
    _exit(program < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace varno
