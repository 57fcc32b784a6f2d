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
#include "engine/spectrum_sampler.h"

namespace quarvel {

class TLowLevelDrive;
class TColors;
class TSpectrumView;
class TXYList;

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
  // The last sector shown by points up to BR: BR's sector, but never past the drive's last one
  // (a miniature's last point stands for a group that may reach beyond it).
  int64_t Last_Shown_Sector(int64_t BR) const;

  void Adjust_Scrollbar();
  // The sector under pixel (x, y) of the paint box, -1 where the map shows none.
  int64_t XY_to_Sector(int64_t x, int64_t y) const;
  // Cell value of sector PointOffset + Index in the current view; 0 without a drive.
  uint8_t Get_Point_Raw(int64_t Index);

  // --- navigation (pb_hdl_navigation.cpp); each call paints at most once ---
  // The first row shown (0 when everything fits).
  int64_t Top_Row() const;
  // Whether the map can scroll at all: a drive in normal mode with more points than fit.
  bool Can_Scroll() const;
  // Rows a page step moves: one less than the rows shown, at least 1.
  int64_t Page_Rows() const;
  // Makes Row (clamped to the rows there are) the first row shown and repaints; false when
  // nothing moved.
  bool Scroll_To(int64_t Row);
  bool Scroll_By(int64_t Rows);
  // Scrolls, when needed, so that the row of Sector is in view, centred where possible; false
  // when the map shows no such sector.
  bool Show_Sector(int64_t Sector);
  // Zooms to NewScale keeping the sector under pixel (X, Y) on the grid row under that pixel,
  // so a zoom at the pointer keeps what is there in sight. A scale below 1 only beeps.
  void Zoom_At(int NewScale, int64_t X, int64_t Y);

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

  // --- spectral analysis ---
  // Samples the current view over the run of Program_Options().SampleRate sectors from Sec and
  // transforms it. WithChart: hands the spectrum to the installed spectrum view and returns
  // nullptr. Otherwise returns the candidate periods with their strengths (Spectrum_Candidates),
  // the caller's to keep. nullptr without a data source.
  std::unique_ptr<TXYList> FFT_This(bool WithChart, int64_t Sec);
  // The candidates of FFT_This(false, Sec) filled into List, which keeps its room, so that the
  // hover strip can ask on every mouse move without allocating. False without a data source.
  bool FFT_Candidates(int64_t Sec, TXYList& List);
  // Where FFT_This with a chart shows its spectrum; not owned, nullptr for nowhere.
  void Set_Spectrum_View(TSpectrumView* View) { fSpectrumView = View; }

  // --- painting ---
  // Workers a normal paint may evaluate the missing cells of its points with (0: one per core
  // this process may use). Drives that cannot be read from several threads, and paints of a
  // few missing points, ask point by point whatever the number.
  void Set_Paint_Jobs(int Jobs) { fPaintJobs = Jobs; }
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
  // Where the picture last shown stands, for what is drawn over it: its first point, points
  // per row, rows, scale and sectors per point. Rows is 0 while no map picture is shown.
  struct TShownMap {
    int64_t TL = 0;
    int64_t W = 0;
    int64_t Rows = 0;
    int Scale = 1;
    int64_t Step = 1;
    int64_t Offset = 0;
  };
  const TShownMap& Shown_Map() const { return fShownMap; }
  // Points the last normal paint computed (all shown, or only those a scroll brought in).
  int64_t Get_Last_Painted_Points() const { return fLastPaintedPoints; }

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

  // What a normal paint depends on besides the first point: while it is unchanged, a paint
  // after a scroll of fewer rows than the box holds moves the rows still visible and paints
  // only those that came into view.
  struct TPaintKey {
    int Scale = 0;
    int64_t W = 0;
    int64_t H = 0;
    TColor Background = 0;
    const TColors* Source = nullptr;
    int View = -1;
    int64_t Step = 0;
    int64_t Offset = 0;
    uint64_t Epoch = 0;
    bool operator==(const TPaintKey&) const = default;
  };
  // Grid rows the raster can be moved by for a paint of TL..BR with Key; 0 for a full paint.
  int64_t Rows_To_Shift(const TPaintKey& Key, int64_t TL, int64_t BR) const;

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

  // The last complete normal paint, which a scroll may reuse; Valid only while BitMap still
  // holds it. fEpoch changes whenever cells may have changed under it (a new drive, a data
  // file loaded, a whole-drive run).
  struct TLastPaint {
    bool Valid = false;
    TPaintKey Key;
    int64_t TL = 0;
  } fLastPaint;
  uint64_t fEpoch = 0;
  int64_t fLastPaintedPoints = 0;
  TShownMap fShownMap;

  int fPaintJobs = 0;
  bool fPainting = false;
  bool fRepaintPending = false;
  // A data source replaced while a paint still reads from it; freed when the paint ends.
  std::unique_ptr<TColors> fRetiredColors;

  TSpectrumSampler fSampler;
  TSpectrumView* fSpectrumView = nullptr;  // not owned
};

}  // namespace quarvel
