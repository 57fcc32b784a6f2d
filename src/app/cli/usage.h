// The texts quarvel-cli prints about its own use: the whole usage, one command's usage, and the
// one-line hint that follows a malformed command line.
#pragma once

#include <optional>
#include <string>

namespace quarvel::cli {

// Every command with its synopsis and what it does, then what every command accepts.
std::string Full_Usage();

// The usage of one command ("usage: quarvel-cli partitions IMAGE [--json]" and what it does);
// nullopt for a name that is no command.
std::optional<std::string> Command_Usage(const std::string& Command);

// "Try 'quarvel-cli COMMAND --help'." for a command, "Try 'quarvel-cli --help'." without one.
std::string Usage_Hint(const std::string& Command);

}  // namespace quarvel::cli
