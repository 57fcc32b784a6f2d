// A map surface without widgets: a paint box of a given size that keeps what the map handler
// shows (the raster and the label texts) instead of drawing it on a screen. The command line
// paints pictures through it, and benchmarks measure painting with it.
#pragma once

#include <array>
#include <string>

#include "engine/map_surface.h"
#include "engine/raster24.h"

namespace quarvel {

class TOffscreenMapSurface : public TMapSurface {
 public:
  // The desktop's button face, the colour the window's paint box shows where no sector is.
  static constexpr TColor kButtonFace = RGB_Color(240, 240, 240);

  TOffscreenMapSurface(int Width, int Height) : fWidth(Width), fHeight(Height) {}

  int Paintbox_Width() const override { return fWidth; }
  int Paintbox_Height() const override { return fHeight; }
  TColor Paintbox_Color() const override { return kButtonFace; }
  void Show_Raster(const TRaster24& Raster) override { fShown = &Raster; }
  void Draw_Text(int, int, const std::string&, TColor, int) override {}
  void Fill_Client_Area() override {}

  // No legend box on the command line.
  int Legend_Width() const override { return 0; }
  int Legend_Height() const override { return 0; }
  void Legend_Square(int, int, int, int, TColor) override {}
  void Legend_Text(int, int, const std::string&, TColor, bool, TColor) override {}
  int Legend_Text_Width(const std::string&) override { return 0; }
  void Legend_Line(int, int, int, TColor) override {}
  void Legend_Fill(int, int, int, int, TColor) override {}

  int64_t Scroll_Position() const override { return fScrollPosition; }
  void Set_Scroll_Position(int64_t Position) override { fScrollPosition = Position; }
  int64_t Scroll_Max() const override { return fScrollMax; }
  void Set_Scroll_Max(int64_t Max) override { fScrollMax = Max; }
  void Set_Scroll_Large_Step(int) override {}
  void Set_Scroll_Enabled(bool) override {}

  void Set_Label(TMapLabel Label, const std::string& Text) override {
    fLabels[static_cast<size_t>(Label)] = Text;
  }
  const std::string& Label(TMapLabel Label) const { return fLabels[static_cast<size_t>(Label)]; }

  int Indicator_Frame_Top() const override { return 0; }
  int Indicator_Frame_Height() const override { return 0; }
  void Set_Indicator_Bar(int, int) override {}
  void Set_Indicator_Visible(bool) override {}
  void Set_Progress_Visible(bool) override {}
  void Set_Progress_Position(int) override {}
  void Set_Busy_Cursor(bool) override {}

  // The raster shown last, or nullptr.
  const TRaster24* Shown() const { return fShown; }

 private:
  int fWidth;
  int fHeight;
  const TRaster24* fShown = nullptr;
  int64_t fScrollPosition = 0;
  int64_t fScrollMax = 0;
  std::array<std::string, 3> fLabels;
};

}  // namespace quarvel
