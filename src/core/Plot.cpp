#include "Plot.h"

namespace velmont {

void PrepareScreen(AcquisitionState&) {}
void PlotOneSecond(AcquisitionState&, View&) {}
void ZoomInPanelClick(AcquisitionState&) {}
void ZoomOutPanelClick(AcquisitionState&) {}
void IncAmpPanelClick(AcquisitionState&) {}
void DecAmpPanelClick(AcquisitionState&) {}
PlotGeometry FormResize(AcquisitionState&, int, int) { return {}; }
void KeepScreenInBuffer(AcquisitionState&) {}

}  // namespace velmont
