// What the map handler needs of the controls it draws on: the map's paint box, the legend box,
// the scroll bar, three labels, the position indicator, the progress bar and the cursor. The
// desktop program implements it over its widgets; tests over a recording fake. The handler
// paints the map into a raster it owns and hands that raster over to be shown; the legend is
// drawn through the few primitives below.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

class TRaster24;

// A colour as the platform stores it: 0x00BBGGRR, red in the low byte.
using TColor = uint32_t;

inline constexpr TColor kColorBlack = 0x000000;
inline constexpr TColor kColorWhite = 0xFFFFFF;
inline constexpr TColor kColorGray = 0x808080;

constexpr TColor RGB_Color(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | static_cast<TColor>(g) << 8 | static_cast<TColor>(b) << 16;
}
constexpr uint8_t Red_Of(TColor c) {
  return static_cast<uint8_t>(c);
}
constexpr uint8_t Green_Of(TColor c) {
  return static_cast<uint8_t>(c >> 8);
}
constexpr uint8_t Blue_Of(TColor c) {
  return static_cast<uint8_t>(c >> 16);
}

enum class TMapLabel { Clipping, PixSec, SnapshotDelta };

class TMapSurface {
 public:
  virtual ~TMapSurface() = default;

  // --- map paint box ---
  virtual int Paintbox_Width() const = 0;
  virtual int Paintbox_Height() const = 0;
  // The box's own background (the button face in the main window), already resolved to RGB.
  virtual TColor Paintbox_Color() const = 0;
  // Shows Raster with its top-left corner at (0, 0) of the box. The handler keeps owning the
  // raster and keeps it alive until the next call; the widget may keep a reference to it.
  virtual void Show_Raster(const TRaster24& Raster) = 0;
  // Writes Text at (X, Y) of the box in Color at font size Size.
  virtual void Draw_Text(int X, int Y, const std::string& Text, TColor Color, int Size) = 0;
  // Fills the whole box with its current brush.
  virtual void Fill_Client_Area() = 0;

  // --- legend box ---
  virtual int Legend_Width() const = 0;
  virtual int Legend_Height() const = 0;
  // Square (Left, Top)..(Right, Bottom), right and bottom exclusive, filled with Fill and framed
  // by a black pen.
  virtual void Legend_Square(int Left, int Top, int Right, int Bottom, TColor Fill) = 0;
  // Text at (X, Y) in Color, on Background or, when Transparent, over what is already there.
  virtual void Legend_Text(int X, int Y, const std::string& Text, TColor Color, bool Transparent,
                           TColor Background) = 0;
  virtual int Legend_Text_Width(const std::string& Text) = 0;
  // Vertical line at column X from Y0 to Y1 (Y1 exclusive).
  virtual void Legend_Line(int X, int Y0, int Y1, TColor Color) = 0;
  virtual void Legend_Fill(int Left, int Top, int Right, int Bottom, TColor Color) = 0;

  // --- scroll bar (position = index of the first visible row) ---
  // Rows of a small map exceed the 32-bit range, so positions are 64-bit here; a widget with a
  // narrower range scales them.
  virtual int64_t Scroll_Position() const = 0;
  virtual void Set_Scroll_Position(int64_t Position) = 0;
  virtual int64_t Scroll_Max() const = 0;
  virtual void Set_Scroll_Max(int64_t Max) = 0;
  virtual void Set_Scroll_Large_Step(int Rows) = 0;
  virtual void Set_Scroll_Enabled(bool Enabled) = 0;

  // --- labels ---
  virtual void Set_Label(TMapLabel Label, const std::string& Text) = 0;

  // --- position indicator: a frame beside the map with a bar inside ---
  virtual int Indicator_Frame_Top() const = 0;
  virtual int Indicator_Frame_Height() const = 0;
  virtual void Set_Indicator_Bar(int Top, int Height) = 0;
  // Shows or hides frame and bar together.
  virtual void Set_Indicator_Visible(bool Visible) = 0;

  // --- progress bar (0..100) ---
  virtual void Set_Progress_Visible(bool Visible) = 0;
  virtual void Set_Progress_Position(int Position) = 0;

  // --- cursor: the busy cursor while painting ---
  virtual void Set_Busy_Cursor(bool Busy) = 0;
};

}  // namespace quarvel
