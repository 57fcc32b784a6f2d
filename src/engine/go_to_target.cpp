/*
 * Turns the text typed into "Go to..." into a sector of the map or into a message saying what was
 * wrong. Parse_Go_To trims the input and tries three forms in order: a partition after "#", then a
 * volume name, then a number with an optional byte suffix. The first form that matches decides, so
 * a volume whose name reads like a number wins over the number. Every sector found passes through
 * Checked, which refuses one past LastSector, and every refusal is built by Failed with Sector -1.
 */
#include "engine/go_to_target.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

#include "drive/part_item.h"
#include "drive/part_list.h"
#include "foundation/format.h"
#include "foundation/text_format.h"
#include "fs/volume_descs.h"

namespace quarvel {

namespace {

// Narrows the view rather than copying; each char is cast to unsigned char because std::isspace is
// undefined for negative values.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Compares byte by byte through std::tolower; texts of different length are never equal.
bool Same_Text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A whole number in base 10 (digit groups may be separated by ",", as the program prints
// them) or, after "0x", in base 16; nullopt for anything else, also for one beyond 2^63 - 1.
std::optional<int64_t> Parse_Number(std::string_view s) {
  int base = 10;
  std::string digits;
  // Only "0x" with at least one character after it selects base 16, and commas are not removed
  // there, so "0x1,000" stops from_chars at the comma and fails.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    digits = s.substr(2);
  } else {
    // Example: "22,528" gives the digits "22528"; the comma rules below look at s, not at digits.
    for (char c : s)
      if (c != ',') digits += c;
    // A separator must stand between digits: ",5" and "5,," are no numbers.
    if (s.empty() || s.front() == ',' || s.back() == ',' || s.find(",,") != s.npos)
      return std::nullopt;
  }
  if (digits.empty()) return std::nullopt;
  int64_t value = 0;
  // from_chars reports out of range beyond 2^63 - 1; it also takes a leading "-", which value < 0
  // rejects, and the end check rejects trailing text such as "12x".
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (ec != std::errc() || end != digits.data() + digits.size() || value < 0) return std::nullopt;
  return value;
}

// The byte multiple of a suffix K, M, G or T (also "KB", "KiB"); 0 when s has none.
int Suffix_Shift(std::string_view& s) {
  for (std::string_view unit : {"ib", "b"}) {
    if (s.size() > unit.size() + 1 && Same_Text(s.substr(s.size() - unit.size()), unit)) {
      const char prefix = static_cast<char>(
          std::toupper(static_cast<unsigned char>(s[s.size() - unit.size() - 1])));
      if (prefix == 'K' || prefix == 'M' || prefix == 'G' || prefix == 'T') {
        s.remove_suffix(unit.size());
        break;
      }
    }
  }
  if (s.size() < 2) return 0;
  const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
  const int shift = last == 'K' ? 10 : last == 'M' ? 20 : last == 'G' ? 30 : last == 'T' ? 40 : 0;
  if (shift != 0) s.remove_suffix(1);
  return shift;
}

TGoToTarget Failed(std::string Text) {
  return {false, -1, std::move(Text)};
}

// Only the upper bound is checked; What is the success text, or the start of the refusal.
TGoToTarget Checked(int64_t Sector, int64_t LastSector, std::string What) {
  if (Sector > LastSector)
    return Failed(What + " lies past the last sector " + Format_Count(LastSector) + " of the map.");
  return {true, Sector, std::move(What)};
}

// Takes the first item in list order with that number; numbers 0 and below never match, so "#0"
// always ends in a refusal. A null Parts counts as no partitions.
TGoToTarget Partition_Target(std::string_view Number, const TPartList* Parts, int64_t LastSector) {
  const std::optional<int64_t> n = Parse_Number(Number);
  if (!n) return Failed("\"#" + std::string(Number) + "\" is no partition number.");
  const int count = Parts ? Parts->Count() : 0;
  for (int i = 0; i < count; ++i) {
    const TPartItem* item = Parts->Get_PartItem(i);
    if (item->PartitionNumber == *n && item->PartitionNumber > 0)
      return Checked(item->StartSector, LastSector,
                     Format("Partition #%d at sector %s", {*n, Format_Count(item->StartSector)}));
  }
  if (count == 0) return Failed("This drive has no partitions.");
  return Failed(Format("There is no partition #%d on this drive.", {*n}));
}

}  // namespace

TGoToTarget Parse_Go_To(const std::string& Input, const TPartList* Parts,
                        const TVolumeDescs* Volumes, int64_t LastSector) {
  std::string_view text = Trimmed(Input);
  if (text.empty()) return Failed("Enter a sector number, a partition (#2) or a volume name.");
  // The text after "#" is trimmed again, so "# 2" works.
  if (text.front() == '#') return Partition_Target(Trimmed(text.substr(1)), Parts, LastSector);

  // A volume's name, with or without its colon; "?:" is what a volume without one shows.
  std::string_view name = text;
  // A lone ":" keeps its colon. The volume's own name loses its colon the same way, so "sda1" and
  // "sda1:" both match.
  if (name.size() > 1 && name.back() == ':') name.remove_suffix(1);
  for (int i = 0; Volumes && i < Volumes->Count(); ++i) {
    const TVolumeDesc& v = Volumes->Get(i);
    std::string_view own = v.DriveLetter;
    if (!own.empty() && own.back() == ':') own.remove_suffix(1);
    // Volumes without a name, or shown as "?", are skipped, so "?:" never selects one.
    if (own.empty() || own == "?" || !Same_Text(own, name)) continue;
    return Checked(v.Sector0, LastSector,
                   Format("Volume %s at sector %s", {own, Format_Count(v.Sector0)}));
  }

  std::string_view number = text;
  // The suffix is removed before trimming, so "4 K" becomes "4".
  const int shift = Suffix_Shift(number);
  const std::optional<int64_t> value = Parse_Number(Trimmed(number));
  if (!value)
    return Failed("\"" + std::string(text) +
                  "\" is no sector number, partition (#2) or volume name of this drive.");
  if (shift == 0) return Checked(*value, LastSector, "Sector " + Format_Count(*value));
  // Bytes: the sector they fall in. Beyond 2^63 bytes nothing is on any drive.
  if (*value > (INT64_MAX >> shift))
    return Failed("\"" + std::string(text) + "\" lies past the end of the map.");
  // Example: "1M" is 1 << 20 = 1,048,576 bytes, which falls in sector 2048 of 512 bytes. The check
  // above keeps the shift from overflowing.
  const int64_t sector = (*value << shift) / 512;
  return Checked(
      sector, LastSector,
      "Sector " + Format_Count(sector) + " (byte " + Format_Count(*value << shift) + ")");
}

}  // namespace quarvel
