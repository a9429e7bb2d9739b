// The options of a varno-kit command as a table, and the one reader that
// every command with options reads its arguments by. main refuses what no
// row names and writes each command's usage line from the same rows, so
// the parser, the refusal and the usage line cannot disagree.

#ifndef VARNO_TOOLS_KIT_KIT_OPTIONS_H_
#define VARNO_TOOLS_KIT_KIT_OPTIONS_H_

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varno::kit {

// How an option takes its value.
enum class Takes {
  kNothing,          // "--name" alone
  kValue,            // "--name VALUE"
  kValueOrAttached,  // "--name VALUE" or "--name=VALUE"
};

// How the usage line shows an option, by its short spelling where it has
// one ("[-f]").
enum class Shown {
  kAlone,       // "[--size KIB]"
  kRepeatable,  // "[--disk N=PATH]..."
  kOrNext,      // "[--binary|" and the next row in the same brackets
  kInOperands,  // not among the options: the command's operands name it
};

// What main and the usage line need of an option, and how its value is read.
struct OptionName {
  const char* longName = "";  // "--dict"
  char shortName = 0;         // 'f' for -f; 0 when there is none
  Takes takes = Takes::kNothing;
  const char* valueName = "";  // what the usage line calls the value: "N", "KIB"
  // What "OPTION needs ..." calls a missing value ("a size"); null when the
  // command says of a missing value what it says of any argument it cannot
  // place (OptionReader::notAnOption).
  const char* needs = nullptr;
  bool valueNotEmpty = false;  // an empty value counts as a missing one
  Shown shown = Shown::kAlone;
};

// One row: the option and what it sets. `apply` gets the value ("" for an
// option that takes none) and returns 0, or the exit status of a fault it
// has reported.
template <typename Request>
struct Option {
  OptionName name;
  int (*apply)(Request& request, std::string_view value);
};

// The names of a table, for main.
template <typename Request, std::size_t N>
constexpr std::array<OptionName, N> NamesOf(const Option<Request> (&options)[N]) {
  std::array<OptionName, N> names{};
  for (std::size_t i = 0; i < N; ++i) names[i] = options[i].name;
  return names;
}

// A usage error of a command: "varno-kit COMMAND: PROBLEM", the command's
// usage line and where to read more, on standard error. Returns 2, the
// status of every usage error.
int UsageError(std::string_view command, std::string_view problem);

// What a usage error says of an argument a command's options do not take:
// an option that needs a value and has none, or an argument too many.
inline std::string UnexpectedArgument(std::string_view arg) {
  if (arg.starts_with("--")) return std::string(arg) + " needs a value, or is no option here";
  return "one name too many: '" + std::string(arg) + "'";
}

// What a usage error says of an argument that begins with '-' and is no
// option of the command: "unknown option 'ARG'".
std::string UnknownOption(std::string_view arg);

// A command's reading of its arguments: its table, what it does with each
// name, and its word for an argument it cannot place.
template <typename Request>
struct OptionReader {
  const char* command;  // "compress", for its usage errors
  std::span<const Option<Request>> options;
  // Each name, in order; returns 0 or the status of a fault it has reported.
  int (*operand)(Request& request, std::string_view name);
  std::string (*notAnOption)(std::string_view arg) = UnknownOption;
};

// Whether `arg` is `option`: its long or short spelling, or, for an option
// whose value may be attached, "--name=VALUE" (with VALUE in `attached`).
bool Spells(const OptionName& option, std::string_view arg,
            std::optional<std::string_view>* attached);

// The usage error of an option given without its value.
int MissingValue(std::string_view command, const OptionName& option, std::string_view spelling,
                 std::string (*notAnOption)(std::string_view));

// Reads argv (the arguments after the command's name) into `request`,
// option by option and name by name, in order; the first fault stops it.
// "--" ends the options; after it every argument is a name. "-" alone is
// a name. Returns 0, or the exit status of the fault it has reported.
template <typename Request>
int ReadOptions(const OptionReader<Request>& reader, int argc, char** argv, Request& request) {
  bool namesOnly = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    int status = 0;
    if (namesOnly || arg.size() < 2 || arg[0] != '-') {
      status = reader.operand(request, arg);
    } else if (arg == "--") {
      namesOnly = true;
    } else {
      const Option<Request>* found = nullptr;
      std::optional<std::string_view> value;
      for (const Option<Request>& option : reader.options) {
        if (Spells(option.name, arg, &value)) {
          found = &option;
          break;
        }
      }
      const bool takesValue = found != nullptr && found->name.takes != Takes::kNothing;
      if (takesValue && !value && i + 1 < argc) value = argv[++i];
      if (found == nullptr) {
        status = UsageError(reader.command, reader.notAnOption(arg));
      } else if (takesValue && (!value || (found->name.valueNotEmpty && value->empty()))) {
        status = MissingValue(reader.command, found->name, arg, reader.notAnOption);
      } else {
        status = found->apply(request, value.value_or(std::string_view()));
      }
    }
    if (status != 0) return status;
  }
  return 0;
}

// The options part of a usage line: "[--size KIB] [--label LABEL]".
std::string OptionsUsage(std::span<const OptionName> names);

}  // namespace varno::kit

#endif  // VARNO_TOOLS_KIT_KIT_OPTIONS_H_
