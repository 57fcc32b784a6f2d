#include "foundation/large_buffer.h"

#include <sys/mman.h>

#include <new>

#include "foundation/exceptions.h"

namespace quarvel {

namespace {

// The size of a huge page on x86-64 and of the usual ones elsewhere.
constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

void TLargeBufferDeleter::operator()(uint8_t* p) const {
  ::operator delete[](p, std::align_val_t{kHugePage});
}

TLargeBuffer Make_Large_Buffer(size_t Size) {
  void* p = ::operator new[](Size, std::align_val_t{kHugePage}, std::nothrow);
  if (p == nullptr) throw EOutOfMemory("Out of memory");
  // Only advice: where huge pages are off or the range is small, nothing changes.
  if (Size >= kHugePage) madvise(p, Size / kHugePage * kHugePage, MADV_HUGEPAGE);
  return TLargeBuffer(static_cast<uint8_t*>(p));
}

}  // namespace quarvel
