/*
 * Allocates a block's cells zeroed with calloc and moves blocks to and from the data file as an
 * entry count followed by the raw cells.
 */
#include "engine/cls_item.h"

#include "engine/qvd_stream.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"

namespace quarvel {

TClsItem::TClsItem(int32_t AnEntryCount) : fEntryCount(AnEntryCount) {
  if (AnEntryCount < 0) throw ERangeError("Range check error");
  // A count of zero still asks for one byte, so that a null pointer means only failure.
  fData.reset(static_cast<uint8_t*>(std::calloc(AnEntryCount > 0 ? AnEntryCount : 1, 1)));
  if (!fData) throw EOutOfMemory("Out of memory");
}

std::unique_ptr<TClsItem> TClsItem::Load(TQvdReader& Reader) {
  const int32_t count = Reader.Read_Integer();
  if (count != kBlockEntries)
    throw EReadError(Format("Invalid block size %d in data file", {count}));
  // The size is checked before allocating, so a truncated file fails without taking a block's
  // memory.
  if (Reader.Remaining() < count) throw EReadError("Stream read error");
  auto item = std::make_unique<TClsItem>(count);
  Reader.Read_Bytes(item->fData.get(), static_cast<size_t>(count));
  return item;
}

void TClsItem::Write(TQvdWriter& Writer) const {
  Writer.Write_Integer(fEntryCount);
  Writer.Write_Bytes(fData.get(), static_cast<size_t>(fEntryCount));
}

}  // namespace quarvel
