// TLowLevelDrive: the texts a drive describes itself with (sizes, names, details).
#include <cmath>

#include "drive/low_level_drive.h"
#include "drive/part_list.h"
#include "foundation/format.h"
#include "foundation/text_format.h"

namespace quarvel {

namespace {

// The short number form of info texts: four significant digits at most, with thousands
// separators ("1.82", "46.6", "466", "1,024").
std::string Short_Number(double x) {
  int digits = 1;
  // Counts the digits before the point of |x|; the decimals then fill up to three significant
  // digits.
  for (double v = std::fabs(x); v >= 10.0; v /= 10.0) ++digits;
  // 1.82 has 1 digit and gets 2 decimals; 46.6 gets 1; 466 gets 0; 1024 gets -1 and so the "%.0n"
  // branch, giving "1,024". The four-digit limit holds only below 10000.
  const int decimals = 3 - digits;
  return decimals <= 0 ? Format("%.0n", {x}) : Format("%.*n", {decimals, x});
}

std::string Percent_Of(int64_t count, int64_t total) {
  // A total of 0 gives 0% rather than a division by zero. For example, 1 of 3 rounds to 33.
  const double percent =
      total == 0 ? 0.0
                 : std::nearbyint(static_cast<double>(count) / static_cast<double>(total) * 100.0);
  return Int_To_Str(count) + " (" + Format("%.0f", {percent}) + "%)";
}

}  // namespace

// --- info texts ---

std::string TLowLevelDrive::Info_Sectors() const {
  return Format_Count(Total_Sectors());
}

std::string TLowLevelDrive::Info_MB() const {
  // Total/2 is integer division into KiB, dropping an odd half sector; 2,097,152 sectors give
  // 1024, shown as "1,024 MB".
  return Short_Number(static_cast<double>(Total_Sectors() / 2) / 1024.0) + " MB";
}

std::string TLowLevelDrive::Info_GB() const {
  // The same KiB count divided twice by 1024, so the text is in GiB.
  return Short_Number(static_cast<double>(Total_Sectors() / 2) / 1024.0 / 1024.0) + " GB";
}

std::string TLowLevelDrive::Info_XX() const {
  // Byte count computed in double as sectors times 512.
  return Format_Size(4, static_cast<double>(Total_Sectors()) * kDriveSectorSize);
}

std::string TLowLevelDrive::Info_Drive_Typ() const {
  return "LOWLEVEL";
}

std::string TLowLevelDrive::Info_Drive_Letter_Virtual() const {
  return "LOWLEV:";
}

std::string TLowLevelDrive::Info_Drive_Letter_Shortened() const {
  // Kinds up to 1 (including the base -1) keep the drive letter. Image kinds keep the text after
  // the last '/', or the whole text when there is no '/' (rfind gives npos, and npos + 1 is 0).
  if (DriveKind() <= 1) return Info_Drive_Letter();
  const std::string path = Info_Drive_Letter_Without_Colon();
  return path.substr(path.rfind('/') + 1);
}

std::string TLowLevelDrive::Info_Drive_Letter_Ex_Shortened() const {
  return DriveKind() > 1 ? Info_Drive_Letter_Shortened() : Info_Drive_Letter_Ex();
}

std::string TLowLevelDrive::Info_Drive_Letter_Ex() const {
  return Info_Drive_Letter();
}

std::string TLowLevelDrive::Info_Drive_Letter_Exx() const {
  return Info_Drive_Letter();
}

std::string TLowLevelDrive::Info_Drive_Letter_Without_Colon() const {
  std::string letter = Info_Drive_Letter();
  // Removes one trailing colon: "LOWLEV:" becomes "LOWLEV".
  if (letter.ends_with(':')) letter.pop_back();
  return letter;
}

std::string TLowLevelDrive::Info_Drive_Letter(const TLowLevelDrive* Drive) {
  // Static so that a null drive can be named: it reads "nil".
  return Drive == nullptr ? "nil" : Drive->Info_Drive_Letter_Virtual();
}

std::string TLowLevelDrive::Info_For_Treeview() const {
  return "N/A";
}

std::string TLowLevelDrive::Info_For_Treeview_Exx() const {
  return Info_For_Treeview();
}

std::string TLowLevelDrive::Info() const {
  return "N/A";
}

void TLowLevelDrive::Info_Details_QVX_Table(TDetailTable& A) {
  // Starts from an empty table, so the rows are only these; subclasses append theirs afterwards.
  A.clear();
  const int64_t total = Total_Sectors();
  Add_Table_Row(A, {"Type:", Info_Drive_Typ()});
  // Tlt marks counts that are in 512-byte units of a larger physical sector.
  Add_Table_Row(A, {"Sectors:", Format_Count(total) + Tlt()});
  // Before "Hash:": finding the boot-sector CRC may read sector 0 and so set the hash.
  Add_Table_Row(A, {"CRC32 boot:", Int_To_Str(static_cast<int32_t>(Get_CRC32_Bootsector()))});
  Add_Table_Row(A, {"Hash:", Md5Hash});
  Add_Table_Row(A, {"Bytes per sector:", "<a href=\"physicalbytespersector\">" +
                                             Int_To_Str(PhysicalBytesPerSector) + "</a>"});
  Add_Table_Row(A, {"Read/write errors:", Int_To_Str(BadReadWriteAttempts)});
  // Both totals are shown as shares of the drive's sector count.
  Add_Table_Row(A, {"Tot secs read:", Percent_Of(TotalRead, total)});
  Add_Table_Row(A, {"Tot secs fail:", Percent_Of(TotalFail, total)});
}

std::string TLowLevelDrive::Info_Details_QVX(bool) {
  return Info_Drive_Letter_Ex();
}

std::string TLowLevelDrive::Details_Text(bool Html, const std::string& Heading) {
  TDetailTable rows;
  Info_Details_QVX_Table(rows);
  const std::string bold_on = Html ? "<b>" : "";
  const std::string bold_off = Html ? "</b>" : "";
  std::string text = "<isep>" + bold_on + Heading + bold_off + (Html ? "<br>" : "\r\n") +
                     Layout_Table(Html, "Segoe UI", 10, rows, 0, 2, 10);
  // Partition details appear only if the list was already built; Details_Text does not build it.
  if (PartList) text += (Html ? "<br>" : "\r\n") + PartList->Info_Details_QVX(Html, Tlt());
  return text;
}

std::string TLowLevelDrive::Tlt() const {
  return Get_Sector_Multiplier() != 1 ? "_T_" : "";
}

}  // namespace quarvel
