// Switches of a command line in the forms users of the program know: "-name" or "/name" (also
// "--name"), any letter case, the value after a separator or as the next argument. An argument
// that starts with "/" and holds another "/" is an absolute path and never a switch.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarvel {

struct TSwitchSyntax {
  // Characters that may stand between the name and an appended value.
  std::string Separators = ":=";
  // Whether a value may also follow the name directly ("-width800"). A switch whose name only
  // starts another word ("-widths") then reads as that switch with the rest as its value.
  bool Appended_Without_Separator = false;
};

// Takes the first occurrence of switch Name out of args and returns its value: the appended
// text, else the next argument (taken out too), else "" when nothing follows. nullopt when the
// switch is absent; args is then unchanged.
std::optional<std::string> Take_Switch(std::vector<std::string>& args, const std::string& Name,
                                       const TSwitchSyntax& Syntax = {});

}  // namespace quarvel
