/*
 * Matches arguments against option descriptions, and words the usage errors and the usage summary
 * from those descriptions.
 */
#include "kit/kit_options.h"

namespace varno::kit {

std::string UnknownOption(std::string_view arg) {
  return "unknown option '" + std::string(arg) + "'";
}

// For a kValueOrAttached option named --x, --x=5 sets *attached to 5 and --x= sets it to an empty
// value, while --xy does not match. Other matches leave *attached alone.
bool Spells(const OptionName& option, std::string_view arg,
            std::optional<std::string_view>* attached) {
  const std::string_view name = option.longName;
  if (arg == name) return true;
  if (option.shortName != 0 && arg.size() == 2 && arg[0] == '-' && arg[1] == option.shortName) {
    return true;
  }
  if (option.takes == Takes::kValueOrAttached && arg.size() > name.size() &&
      arg.starts_with(name) && arg[name.size()] == '=') {
    *attached = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

int MissingValue(std::string_view command, const OptionName& option, std::string_view spelling,
                 std::string (*notAnOption)(std::string_view)) {
  // Without a needs text, notAnOption words the error, so it must not be null then.
  if (option.needs == nullptr) return UsageError(command, notAnOption(spelling));
  return UsageError(command, std::string(spelling) + " needs " + option.needs);
}

std::string OptionsUsage(std::span<const OptionName> names) {
  std::string usage;
  bool open = false;  // inside the brackets of a kOrNext row
  for (const OptionName& option : names) {
    if (option.shown == Shown::kInOperands) continue;
    // A kOrNext row leaves its bracket open for the next shown row: -a, then a plain -b, gives
    // [-a|-b]. Another shown row must therefore follow it.
    if (!open) usage += usage.empty() ? "[" : " [";
    if (option.shortName != 0) {
      usage += '-';
      usage += option.shortName;
    } else {
      usage += option.longName;
    }
    if (option.takes != Takes::kNothing) usage += std::string(" ") + option.valueName;
    open = option.shown == Shown::kOrNext;
    if (open) {
      usage += '|';
      continue;
    }
    usage += ']';
    if (option.shown == Shown::kRepeatable) usage += "...";
  }
  return usage;
}

}  // namespace varno::kit
