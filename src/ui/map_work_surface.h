// The map as a working surface, around what the main window's map does by itself: keyboard and
// wheel navigation, "Go to..." with a brief mark at the target, the partition overlay with its
// key, and a selected range (Shift+drag) with its figures and "Copy range". The main window
// owns one and tells it when another drive is shown.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/go_to_target.h"
#include "engine/selection_stats.h"

class QAction;
class QDockWidget;
class QLabel;
class QTimer;

namespace quarvel {

class Tmainform;
class TPbHdl;
class TMapPaintBox;
class TMapOverlay;
class TMapNavigation;
class TPartitionKey;
class TLowLevelDrive;

class TMapWorkSurface : public QObject {
  Q_OBJECT
 public:
  // How long the mark of a go-to target stays.
  static constexpr int kMarkMs = 1500;

  // Form must have built its map, menus and status line.
  explicit TMapWorkSurface(Tmainform& Form);
  ~TMapWorkSurface() override;

  // Another drive is shown (or none): its partitions for the overlay, key and go-to; the
  // selection and any mark go.
  void Drive_Changed();

  // A whole-drive evaluation ended: the status line says how many sectors it walked in what
  // time.
  void Evaluation_Ended();
  static std::string Evaluation_Text(int64_t Sectors, int64_t Ms, bool Stopped);

  // --- go to ---
  // Opens the dialog and goes to what it accepted.
  void Action_GoToExecute();
  TGoToTarget Resolve(const std::string& Input) const;
  // Scrolls the target's row into view, marks it briefly and moves the sector viewer there.
  // Input that names no sector of the map moves nothing; its message goes to the status line.
  bool Go_To(const std::string& Input);
  void Go_To_Sector(int64_t Sector, const std::string& What);
  int64_t Marked_Sector() const;

  // --- selection ---
  // Selects sectors A..B (either order) and works out their figures, evaluating what the cache
  // does not hold yet behind the wait window (Escape stops).
  void Select(int64_t A, int64_t B);
  void Clear_Selection();
  bool Has_Selection() const { return fHasSelection; }
  const TSelectionStats& Selection() const { return fStats; }
  // "FIRST-LAST" on the clipboard.
  void Copy_Range();

  // --- parts, for the window and for tests ---
  TMapOverlay& Overlay() const { return *fOverlay; }
  TPartitionKey* Key() const { return fKey; }
  QLabel* Footer_Label() const { return fFooter; }
  QLabel* Panel_Text() const { return fPanelText; }
  QDockWidget* Panel() const { return fDock; }
  // What hovering pixel (X, Y) of the map tells about the partition band there; empty when
  // no band is there.
  QString Band_Text_At(int X, int Y) const;
  QAction* Action_GoTo = nullptr;
  QAction* Action_ShowPartitions = nullptr;
  QAction* Action_CopyRange = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Build_Actions();
  void Build_Panel();
  void Show_Status(const QString& Text);
  void Update_Key();

  Tmainform& fForm;
  TPbHdl& fHandler;
  TMapPaintBox& fBox;
  std::unique_ptr<TMapOverlay> fOverlay;
  TMapNavigation* fNavigation = nullptr;
  TPartitionKey* fKey = nullptr;
  QDockWidget* fDock = nullptr;
  QLabel* fPanelText = nullptr;
  QLabel* fFooter = nullptr;
  QTimer* fMarkTimer = nullptr;
  // Hover texts of the overlay's partitions, by their index in the layout.
  std::vector<QString> fPartitionTexts;
  bool fSelecting = false;
  int64_t fAnchor = -1;
  bool fHasSelection = false;
  TSelectionStats fStats;
  bool fBandTip = false;
};

}  // namespace quarvel
