#pragma once
#include "AcquisitionState.h"
#include "View.h"

namespace velmont {

void PrepareScreen(AcquisitionState& s);
void PlotOneSecond(AcquisitionState& s, View& v);

void ZoomInPanelClick(AcquisitionState& s);
void ZoomOutPanelClick(AcquisitionState& s);
void IncAmpPanelClick(AcquisitionState& s);
void DecAmpPanelClick(AcquisitionState& s);

// The plot geometry for a main window of the given outer size; sets PlotWidth, PlotHeight,
// ResizeRedraw and NewScreen.
struct PlotGeometry {
  int Width = 0;
  int Height = 0;
};
PlotGeometry FormResize(AcquisitionState& s, int windowWidth, int windowHeight);

// Keeps ScreenSeconds x SampleRate x ChannelCount within the sample buffer (ScreenSeconds >= 1).
void KeepScreenInBuffer(AcquisitionState& s);

}  // namespace velmont
