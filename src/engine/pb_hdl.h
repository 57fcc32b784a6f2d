// TPbHdl, the map handler: turns a drive into a grid of coloured blocks and back. It decides
// which sector each block (point) shows, how large the blocks are and which part of the drive
// is visible, paints the grid into its own raster in normal mode (one sector per point, values
// through the view data source and its cache) or miniature mode (one sampled sector per group
// of MiMu sectors, computed on the spot), draws the legend, and maps a pixel back to its sector.
//
// Point i shows sector PointOffset + i * MiMu; points are laid out row by row, W per row, each
// fScale x fScale pixels. All point arithmetic is 64-bit: a map holds up to 4,294,967,295 points.
//
// Painting lets queued window events run, so a repaint may be asked for while one is running. A
// paint never starts on top of a running one: the request is remembered and carried out once,
// through PaintIt, when the running paint ends.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/map_surface.h"
#include "engine/raster24.h"

namespace quarvel {

class TLowLevelDrive;
class TColors;

class TPbHdl {
 public:
  // Cells per sector the data source keeps (one per view).
  static constexpr int kViews = 5;
  // The largest map: 2^32 - 1 points; a larger drive is clipped to its first 2 TB.
  static constexpr int64_t kMaxPoints = 4294967295;
  // What the map shows without a drive, and for a drive without sectors; the clipping label
  // then reads kNoClipping.
  static constexpr const char* kNoDriveText = "Please select a drive...";
  static constexpr const char* kEmptyDriveText = "This drive does not contain any sectors.";
  static constexpr const char* kNoClipping = "(empty)";

  using TPaintRoutine = void (TPbHdl::*)();

  // Surface is not owned and must outlive the handler. Starts without a drive, at scale 1 in
  // normal mode, and paints the legend.
  explicit TPbHdl(TMapSurface& Surface);
  ~TPbHdl();
  TPbHdl(const TPbHdl&) = delete;
  TPbHdl& operator=(const TPbHdl&) = delete;

  // Makes ADrive (not owned) current with a new, empty data source. A drive of 2^32 sectors or
  // more asks first whether to show only its first 2 TB; Cancel keeps everything as it was and
  // gives false.
  bool Set_Drive(TLowLevelDrive* ADrive);
  // Miniature mode; false (and no change) without a drive.
  bool Switch_To_Snapshot();
  void Switch_To_Normal();
  // Zoom; a scale below 1 only beeps.
  void Set_Scale(int NewScale);
  void Set_View(int NewView);
  // Name of the current view ("Entropy", ..., "Dom freq").
  std::string View_Info() const;

  // --- geometry, recomputed from the surface on every call ---
  int64_t Scaled_Width() const;
  int64_t Scaled_Height() const;
  int64_t Displayable_Points_Count() const;
  int64_t TopLeft_Point() const;
  int64_t RightBottom_Point() const;
  double Percentage_Seen() const;
  double From_Percentage_Seen() const;

  void Adjust_Scrollbar();
  // The sector under pixel (x, y) of the paint box, -1 where the map shows none.
  int64_t XY_to_Sector(int64_t x, int64_t y) const;
  // Cell value of sector PointOffset + Index in the current view; 0 without a drive.
  uint8_t Get_Point_Raw(int64_t Index);

  void Begin_Update() { ++UpdateLevel; }
  void End_Update() { --UpdateLevel; }
  // Begin_Update for the life of a scope, ended however the scope is left.
  class TUpdateScope {
   public:
    explicit TUpdateScope(TPbHdl& Handler) : fHandler(Handler) { fHandler.Begin_Update(); }
    ~TUpdateScope() { fHandler.End_Update(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

   private:
    TPbHdl& fHandler;
  };
  // Evaluates the whole drive for the views in the bit mask Views with Jobs workers (0: one per
  // core this process may use), then repaints. Cells already known are kept, so a run after
  // loading a data file evaluates only what the file lacks.
  void Analyze_Whole_Drive(uint32_t Views, int Jobs = 0);
  // The data source's data file; EAssertionFailed without a drive.
  void Save_Data(const std::string& FileName);
  void Load_Data(const std::string& FileName);

  // --- painting ---
  void Paint_Normal();
  void Paint_SnapShot();
  // A repaint request: runs PaintIt (or defers it while a paint runs). A widget calls it when
  // the map must be painted anew (resize, scroll); its own paint event only shows the raster,
  // else every paint would ask for the next one.
  void Repaint() { (this->*PaintIt)(); }
  void Paint_Legend();
  // Colour of point Index in the current view (white for an unreadable sector); ENotifyException
  // "Invalid view: %d" for a view outside 0..4.
  TColor Get_Point_Color(int64_t Index);
  // Paints grid cell (x, y) in Color. At scale 1 Row points at picture row y and is fetched
  // anew whenever the row changes; LastY remembers that row. Entering a new row checks the
  // Escape key; false when the user chose to cancel.
  bool Put_Point(TRaster24& MemBitMap, int64_t x, int64_t y, TColor Color, int64_t& LastY,
                 uint8_t*& Row);

  // Colour of the fraction x in [0, 1] on the map's wavelength ramp; a cell value c stands for
  // x = (c - 1) / 254.
  static TColor Value_To_Color(double x);
  // Value_To_Color of cell c (1..255); white for 0, the unreadable sector.
  static TColor Cell_Color(uint8_t c) { return Cell_Colors()[c]; }

  // --- state ---
  TLowLevelDrive* Get_Drive() const { return Drive; }
  TColors* Get_Colors() const { return Colors.get(); }
  const TRaster24& Get_BitMap() const { return BitMap; }
  int64_t Get_PointsCount() const { return PointsCount; }
  int64_t Get_PointOffset() const { return PointOffset; }
  int64_t Get_MiMu() const { return MiMu; }
  int Get_Scale() const { return fScale; }
  int Get_View() const { return fView; }
  int Get_UpdateLevel() const { return UpdateLevel; }
  TPaintRoutine Get_PaintIt() const { return PaintIt; }
  bool Is_Snapshot() const { return PaintIt == &TPbHdl::Paint_SnapShot; }
  bool Is_Painting() const { return fPainting; }

 private:
  static const std::array<TColor, 256>& Cell_Colors();

  // Runs Body, or only notes the request when a paint is already running; the noted request
  // is carried out through PaintIt when the running paint returns.
  void Run_Paint(void (TPbHdl::*Body)());
  void Paint_Normal_Body();
  void Paint_SnapShot_Body();
  // Put_Point at a scale the running paint fixed when it began.
  bool Put_Point_Scaled(int Scale, TRaster24& MemBitMap, int64_t x, int64_t y, TColor Color,
                        int64_t& LastY, uint8_t*& Row);
  // Sizes BitMap for a grid of W x H points, filled with Background.
  void New_BitMap(int64_t W, int64_t H, int Scale, TColor Background);
  // Paints the rest of grid row Row from column FromCol on in the background colour.
  void Fill_Row_Rest(int Scale, int64_t FromCol, int64_t Row, int64_t W, TColor Background,
                     int64_t& LastY, uint8_t*& RowPtr);
  // Labels and indicator after a paint of points TL..BR.
  void Finish_Labels(int64_t TL, int64_t BR);
  void Place_Indicator();
  void Check_View(int View) const;

  TMapSurface* Surface;             // not owned
  TLowLevelDrive* Drive = nullptr;  // not owned
  int64_t PointsCount = 0;
  int64_t PointOffset = 0;
  int64_t MiMu = 1;
  int fScale = 1;
  int fView = 0;
  std::unique_ptr<TColors> Colors;
  TRaster24 BitMap;
  int UpdateLevel = 0;
  TPaintRoutine PaintIt = &TPbHdl::Paint_Normal;

  bool fPainting = false;
  bool fRepaintPending = false;
  // A data source replaced while a paint still reads from it; freed when the paint ends.
  std::unique_ptr<TColors> fRetiredColors;
};

}  // namespace quarvel
