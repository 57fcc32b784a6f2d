// A byte buffer of many megabytes (a whole compressed-image segment) that the kernel may back
// with huge pages: filling it the first time then costs one page fault per 2 MiB instead of one
// per 4 KiB, which otherwise is much of the cost of decoding or building a segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quarvel {

struct TLargeBufferDeleter {
  void operator()(uint8_t* p) const;
};

using TLargeBuffer = std::unique_ptr<uint8_t[], TLargeBufferDeleter>;

// Size bytes, not cleared; throws EOutOfMemory when they cannot be had.
TLargeBuffer Make_Large_Buffer(size_t Size);

}  // namespace quarvel
