// Tf_fftchart: the window of the "FFT analysis" command. It shows the spectrum of a run of
// sectors two ways: a Summary of the ten strongest periods as bars, and the Details curve of
// the whole spectrum over period length or frequency, whose amplitude axis can be linear or
// logarithmic and whose horizontal range can be narrowed. One window lives as long as the main
// window; every analysis shows it again and replaces the spectrum and the titles, while the
// axis settings stay as the user left them. Closing only hides it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "engine/spectrum_view.h"
#include "fft/fft.h"

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QChartView;
class QCheckBox;
class QLineSeries;
class QLogValueAxis;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QValueAxis;

namespace quarvel {

class Tf_fftchart : public QWidget, public TSpectrumView {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "FFT Analysis";
  static constexpr int kClientWidth = 885;
  static constexpr int kClientHeight = 584;
  static constexpr int kBottomPanelHeight = 41;
  static constexpr int kSummaryBars = 10;
  // The lower end of a logarithmic amplitude axis that would otherwise start at or below 0.
  static constexpr double kLogFloor = 0.001;

  explicit Tf_fftchart(QWidget* parent = nullptr);

  // Copies the N bins of the run from Sec, titles both charts after it, opens the Summary and
  // shows the window (not modally).
  void Show_Spectrum(std::span<const TFFTComplex> Spectrum, int64_t Sec) override;
  // Refills the series of the visible tab; the other one is refilled when its tab is opened.
  void Update_Charts();

  // --- event handlers ---
  void SB_LogClick();
  void SB_LinClick();
  void UpDown_MinClick();
  void UpDown_MaxClick();
  void CB_AutoMinClick();
  void CB_AutoMaxClick();
  // "Frq" and "Prd".
  void SB_FrequenceClick();
  void PageControl1Change();

  // --- what the window shows ---
  QChartView* Details_Chart() const { return Chart1; }
  QChartView* Summary_Chart() const { return Chart2; }
  QLineSeries* Details_Series() const { return Series1; }
  QBarSet* Summary_Bars() const { return fBars2; }
  // The labels of the Summary bars, left to right.
  QStringList Summary_Labels() const { return fSummaryLabels; }
  QValueAxis* Details_X_Axis() const { return fAxisX1; }
  // The amplitude axis in use: linear or logarithmic.
  bool Amplitude_Is_Log() const { return fLog; }
  double Amplitude_Min() const;
  bool Amplitude_Auto_Min() const { return fAutoMinY; }
  QTabWidget* Pages() const { return PageControl1; }
  const std::vector<TFFTComplex>& Get_Spectrum() const { return Spectrum; }

 private:
  void Build_Summary();
  void Build_Details();
  void Fill_Summary();
  void Fill_Details();
  // Sets both axes of the Details chart from the curve and the range settings.
  void Apply_Details_Axes();
  // The smallest and largest X of the curve; 0 and 0 for an empty one.
  void Curve_X_Range(double& MinX, double& MaxX) const;
  double Shown_Min_X() const;
  double Shown_Max_X() const;

  // --- controls, in the order the window declares them ---
  QChartView* Chart1 = nullptr;
  QLineSeries* Series1 = nullptr;
  QToolButton* SB_Log = nullptr;
  QToolButton* SB_Lin = nullptr;
  QSpinBox* UpDown_Min = nullptr;
  QSpinBox* UpDown_Max = nullptr;
  QCheckBox* CB_AutoMin = nullptr;
  QCheckBox* CB_AutoMax = nullptr;
  QToolButton* SB_Frequence = nullptr;
  QToolButton* SB_Period = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet_Summary = nullptr;
  QWidget* Tabsheet_Details = nullptr;
  QWidget* Panel_Bottom = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QChartView* Chart2 = nullptr;
  QBarSeries* Series2 = nullptr;
  std::vector<TFFTComplex> Spectrum;

  // --- axes and their settings ---
  QValueAxis* fAxisX1 = nullptr;
  QValueAxis* fLinAxisY1 = nullptr;
  QLogValueAxis* fLogAxisY1 = nullptr;
  QBarSet* fBars2 = nullptr;
  QBarCategoryAxis* fAxisX2 = nullptr;
  QValueAxis* fAxisY2 = nullptr;
  QStringList fSummaryLabels;
  bool fLog = false;
  bool fAutoMinY = true;
  double fMinY = 0;
  bool fAutoMinX = true;
  bool fAutoMaxX = true;
  double fMinX = 0;
  double fMaxX = 0;
};

}  // namespace quarvel
