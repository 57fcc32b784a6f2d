// The run-length code of chunked images and of the lists' compressed text form: a 32-bit total
// length, then blocks of at most 65533 input bytes, each a 16-bit length and its data. A block
// whose input lacks some byte value uses that value as an escape in front of runs; a block holding
// all 256 values marks its runs by a list of positions at its end instead.
#pragma once

#include <cstdint>

namespace quarvel {

// Most input bytes one block encodes.
inline constexpr int32_t kRunLengthBlockInput = 65533;

// Room the encoder needs for Count input bytes: the code itself never exceeds
// max(Count, 255) + 4 x (max(Count, 255) div 65535 + 1) + 4 bytes, and the encoder uses the
// room behind it to sort a block's run positions.
int32_t Run_Length_Bound(int32_t Count);

// Encodes Count bytes of In into Out (room for Run_Length_Bound(Count)); the encoded length.
int32_t Run_Length_Encode(const uint8_t* In, int32_t Count, uint8_t* Out);

// Most bytes a code of Length bytes can decode to: a run takes at least five bytes of code
// and yields at most 65536 bytes. Readers check a stored total against it before they
// allocate room for it.
int64_t Run_Length_Max_Decoded(int32_t Length);

// Decodes Length bytes of In into Out, which holds Capacity bytes. The decoded length, or -1
// when the code is malformed: a block or field that runs past its end, a run that overlaps
// another or would write past Capacity, or a total that differs from what the blocks hold.
int32_t Run_Length_Decode(const uint8_t* In, int32_t Length, uint8_t* Out, int32_t Capacity);

}  // namespace quarvel
