// The main window's spectral analysis: the strip of the strongest periods while the mouse moves
// over the map, and the "FFT analysis" command with its chart window.
#include <QAction>
#include <memory>

#include "engine/pb_hdl.h"
#include "engine/xy_list.h"
#include "foundation/program_options.h"
#include "ui/busy_cursor.h"
#include "ui/f_fftchart.h"
#include "ui/fft_strip.h"
#include "ui/main_form.h"

namespace quarvel {

void Tmainform::Build_FFT() {
  // One chart window for the program's life: it keeps its axis settings between analyses.
  f_fftchart = new Tf_fftchart(this);
  PbHdl->Set_Spectrum_View(f_fftchart);
  fHotList = std::make_unique<TXYList>();
  connect(Action_FFT, &QAction::triggered, this, &Tmainform::Action_FFTExecute);
}

void Tmainform::Action_FFTExecute() {
  Guarded([this] {
    const TBusyCursor busy;
    PbHdl->FFT_This(true, LastSector);
  });
}

void Tmainform::Hot_Track(int64_t Sector) {
  if (!Program_Options().HotFFT) {
    Chart1->hide();
    return;
  }
  // Without a data source the list stays empty and the strip shows no bars.
  if (PbHdl->FFT_Candidates(Sector, *fHotList)) fHotList->Sort_By_Y_Descending();
  Chart1->Show_Periods(*fHotList);
  Chart1->show();
}

}  // namespace quarvel
