/*
 * Scans the arguments in order for the first one that names the switch, strips it (and a detached
 * value) from the vector and hands back the value. An argument that fails any check is skipped, so
 * the vector changes only when a match returns.
 */
#include "foundation/command_line.h"

#include <strings.h>

namespace quarvel {

std::optional<std::string> Take_Switch(std::vector<std::string>& args, const std::string& Name,
                                       const TSwitchSyntax& Syntax) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    size_t prefix = 0;
    if (arg.starts_with("--")) {
      prefix = 2;
    } else if (arg.starts_with("-")) {
      prefix = 1;
    } else if (arg.starts_with("/")) {
      // "/height/disk.img" is a path, not the switch height with a value.
      if (arg.find('/', 1) != std::string::npos) continue;
      prefix = 1;
    } else {
      continue;
    }
    // Case-insensitive prefix match: "-Width:800" against "width" leaves rest ":800", the ':'
    // separator gives "800", and only that one argument is erased.
    if (arg.size() < prefix + Name.size() ||
        strncasecmp(arg.c_str() + prefix, Name.c_str(), Name.size()) != 0)
      continue;
    const std::string rest = arg.substr(prefix + Name.size());
    const auto at = args.begin() + static_cast<std::ptrdiff_t>(i);
    if (rest.empty()) {
      std::string value;
      if (i + 1 < args.size()) {
        value = args[i + 1];
        args.erase(at, at + 2);
      } else {
        args.erase(at);
      }
      return value;
    }
    std::string value;
    if (Syntax.Separators.find(rest[0]) != std::string::npos)
      value = rest.substr(1);
    else if (Syntax.Appended_Without_Separator)
      value = rest;
    else
      continue;  // another switch that starts alike
    args.erase(at);
    return value;
  }
  return std::nullopt;
}

}  // namespace quarvel
