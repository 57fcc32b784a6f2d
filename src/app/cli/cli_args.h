// Small helpers shared by the quarvel-cli commands for reading their arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::cli {

// Thrown for a malformed command line; main prints the message and a one-line hint to the
// command's usage, exit status 2.
struct TUsageError {
  std::string Message;
};

// Parses a whole non-negative decimal number; nothing else is accepted.
std::optional<int64_t> Parse_Count(const std::string& text);

// Takes "--name VALUE" or "--name=VALUE" out of args; nullopt when the option is absent.
std::optional<std::string> Take_Option(std::vector<std::string>& args, const std::string& name);

// Takes the flag "--name" out of args; whether it was there.
bool Take_Flag(std::vector<std::string>& args, const std::string& name);

// TUsageError "unknown option '--jsn'" for the first argument left that looks like an option
// ("-x", "--x"; "-" alone and negative numbers do not). Called once a command has taken the
// options it knows. A file whose name starts with "-" is named "./-name".
void Reject_Unknown_Options(const std::vector<std::string>& args);

// The one IMAGE argument left once a command has taken its options; TUsageError for an
// unknown option, and naming the command for no IMAGE or more than one.
std::string Take_Image(std::vector<std::string>& args, const char* command);

// Takes a non-negative number option, raising TUsageError for a malformed one.
std::optional<int64_t> Take_Count_Option(std::vector<std::string>& args, const std::string& name);

// Takes the required view option (0 to 4), raising TUsageError when it is missing or out of
// range.
int Take_View(std::vector<std::string>& args, const std::string& name);

// The sectors [Start, End) that --from and --count pick from a drive of Total sectors, clipped
// to the drive.
struct TSectorRange {
  int64_t Start;
  int64_t End;
};
TSectorRange Clip_Sector_Range(int64_t From, std::optional<int64_t> Count, int64_t Total);

}  // namespace quarvel::cli
