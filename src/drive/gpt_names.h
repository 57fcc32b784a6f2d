// GUID partition table type GUIDs: their text form and the names partition descriptions show.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarvel {

// The text of a type GUID of 36 characters as stored on disk: upper-case hexadecimal in the
// usual mixed-endian form (the first three groups byte-reversed), with hyphens, without braces.
std::string Guid_To_Text(const uint8_t* Bytes16);

// The name of a type GUID given as text ("" when the GUID is not known). Only the first 36
// characters of Guid take part.
std::string Gpt_Type_Name(std::string_view Guid);

// The table behind Gpt_Type_Name: "GUID,Name" texts sorted by GUID.
std::span<const char* const> Gpt_Type_Table();

// The type GUIDs that choose a substitute MBR type byte for a GPT entry.
inline constexpr std::string_view kGuidUnused = "00000000-0000-0000-0000-000000000000";
inline constexpr std::string_view kGuidBasicData = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";
inline constexpr std::string_view kGuidHfsPlus = "48465300-0000-11AA-AA11-00306543ECAC";
inline constexpr std::string_view kGuidApfs = "7C3457EF-0000-11AA-AA11-00306543ECAC";

}  // namespace quarvel
