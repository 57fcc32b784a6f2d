// What "Go to..." understands: a sector number (decimal, "0x" hexadecimal, or a byte offset
// with a K, M, G or T suffix), a partition of the drive ("#2") or the name of one of its
// volumes ("sda1"). The answer is a sector of the map or a message that says what was wrong.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

class TPartList;
class TVolumeDescs;

struct TGoToTarget {
  bool Ok = false;
  int64_t Sector = -1;
  // What was found ("partition #3 at sector 22,528"), or why nothing was.
  std::string Text;
};

// Parts and Volumes may be nullptr (a drive without either). LastSector is the last sector the
// map shows; a target past it is refused.
TGoToTarget Parse_Go_To(const std::string& Input, const TPartList* Parts,
                        const TVolumeDescs* Volumes, int64_t LastSector);

}  // namespace quarvel
