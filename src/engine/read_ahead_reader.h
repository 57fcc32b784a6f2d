// TReadAheadReader: reads sectors the way requests one by one through the drive's read-ahead
// window of 64 sectors read them, through a window buffer of its own. The window follows the
// path TReadAheadModel plays; a request that moves the window reads it, a failed read gives
// nothing to that request and zeros to every later request until the window moves again.
// Requests whose bytes are not wanted move the window in the model alone and read nothing, so
// a reader can start anywhere in the state the requests before it leave and skip sectors whose
// cells are known. Each reader has its own drive instance and buffer: several readers can work
// side by side in their own threads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/read_ahead_model.h"
#include "engine/sector_statistics.h"
#include "engine/window_entropies.h"

namespace quarvel {

class TLowLevelDrive;

// Aligned so that each worker's reader has cache lines of its own: its state changes with every
// sector, and a line shared with another worker's reader would move between the cores.
class alignas(64) TReadAheadReader {
 public:
  // Drive is read with Read (the checked read, its statistics kept); it is not owned. The
  // window starts empty.
  explicit TReadAheadReader(TLowLevelDrive& Drive);
  TReadAheadReader(const TReadAheadReader&) = delete;
  TReadAheadReader& operator=(const TReadAheadReader&) = delete;

  // Starts over with the window at WindowStart (-1: empty), its bytes not read yet.
  void Restart(int64_t WindowStart);
  // The bytes of Sector for a request; Need: the bytes are wanted. nullptr when not wanted, or
  // when the sector cannot be read (outside the drive, or this request read the window and the
  // read failed).
  const uint8_t* Request(int64_t Sector, bool Need);
  // The cell of Sector in View (0..4) as a request through the drive's window finds it, with
  // the requests it makes (view 1 also asks for the next sector). Need false: the requests only
  // move the window, and the result is 0. 0 also when a sector cannot be read.
  uint8_t Cell(int64_t Sector, int View, bool Need);
  // Where the window stands after the last request.
  int64_t Window_Start() const { return fModel.Start(); }

  // Where Drive's own window stands as TReadAheadModel sees it: -1 unless it is a window of
  // 64 sectors.
  static int64_t Drive_Window(const TLowLevelDrive& Drive);
  // Moves Drive's own window to Start, as the requests that ended there would have left it
  // (read anew unless it stands there already); nothing for Start -1.
  static void Move_Drive_Window(TLowLevelDrive& Drive, int64_t Start);

 private:
  TLowLevelDrive& fDrive;
  TReadAheadModel fModel;
  // The window's bytes, aligned to a page: the system copies a page-cached image into them
  // faster than into a heap block, which is only sure to start on 16 bytes (measured: 32 KiB
  // reads about 10 % slower 16 bytes past a cache line).
  struct alignas(4096) TWindowBytes {
    uint8_t Bytes[TReadAheadModel::kWindow * kSectorSize];
  };
  // The window's bytes, and whether they were read since the window last moved.
  std::unique_ptr<TWindowBytes> fWindow;
  bool fLoaded = false;
  // The entropies of the window's sectors, forgotten whenever the window is loaded.
  TWindowEntropies fEntropies;
  // A copy of the last sector of the window for view 1, whose next sector moves the window
  // over it: the exact entropy may still be needed at a cell's edge.
  std::array<uint8_t, kSectorSize> fCarried{};
};

}  // namespace quarvel
