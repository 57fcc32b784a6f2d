/*
 * Parses the quarvel-cli command lines. Options are erased from the argument vector as they are
 * taken, so once a command has taken every option it knows, Reject_Unknown_Options and Take_Image
 * see only what is left. Malformed input throws TUsageError instead of returning an error value.
 */
#include "app/cli/cli_args.h"

#include <algorithm>
#include <charconv>

#include "engine/sector_statistics.h"

namespace quarvel::cli {

std::optional<int64_t> Parse_Count(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars accepts a leading minus, so value < 0 is what rejects "-3". ptr != end rejects
  // trailing text such as "12x", and a number too large for int64_t sets ec.
  if (text.empty() || ec != std::errc() || ptr != end || value < 0) return std::nullopt;
  return value;
}

void Reject_Unknown_Options(const std::vector<std::string>& args) {
  // Only the second character is checked, so "-5" passes as a number and "-" alone is too short to
  // count as an option.
  for (const std::string& arg : args)
    if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9'))
      throw TUsageError{"unknown option '" + arg + "'"};
}

std::string Take_Image(std::vector<std::string>& args, const char* command) {
  Reject_Unknown_Options(args);
  if (args.size() != 1) throw TUsageError{std::string(command) + " expects exactly one IMAGE"};
  return args[0];
}

std::optional<std::string> Take_Option(std::vector<std::string>& args, const std::string& name) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      if (i + 1 >= args.size()) throw TUsageError{name + " needs a value"};
      std::string value = args[i + 1];
      // The name and its value are both erased, so the value can never be taken again as an
      // argument.
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      return value;
    }
    // Only the first match is taken. A repeated option stays in args, where Reject_Unknown_Options
    // later refuses it.
    if (args[i].starts_with(name + "=")) {
      std::string value = args[i].substr(name.size() + 1);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
      return value;
    }
  }
  return std::nullopt;
}

std::optional<int64_t> Take_Count_Option(std::vector<std::string>& args, const std::string& name) {
  const auto text = Take_Option(args, name);
  if (!text) return std::nullopt;
  const auto value = Parse_Count(*text);
  if (!value) throw TUsageError{name + " expects a non-negative whole number, not '" + *text + "'"};
  return value;
}

int Take_View(std::vector<std::string>& args, const std::string& name) {
  const auto view = Take_Count_Option(args, name);
  if (!view) throw TUsageError{name + " is required"};
  // Parse_Count already rejects negatives, so only the upper bound needs checking.
  if (*view >= kViewCount) throw TUsageError{name + " must be 0 to 4"};
  return static_cast<int>(*view);
}

TSectorRange Clip_Sector_Range(int64_t From, std::optional<int64_t> Count, int64_t Total) {
  const int64_t start = std::min(From, Total);
  // Comparing Count with Total - start keeps start + Count from overflowing. For example, From 10,
  // Count 5, Total 12 gives [10, 12), and From 20 clips to the empty range [12, 12).
  const int64_t end = Count && *Count < Total - start ? start + *Count : Total;
  return {start, end};
}

bool Take_Flag(std::vector<std::string>& args, const std::string& name) {
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (*it == name) {
      args.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace quarvel::cli
