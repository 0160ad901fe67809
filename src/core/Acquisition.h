#pragma once
// START, STOP and the re-initialisation of an acquisition (the parts of the start/stop handler
// that are not window plumbing, shared by the window and the headless monitor).
#include "AcquisitionState.h"
#include "Clock.h"
#include "View.h"

namespace velmont {

void InitParams(AcquisitionState& s, View& v);
// Clears the noise, voltage and offset labels of every channel.
void EmptyResultLabels(View& v);
void InitStart(AcquisitionState& s, View& v);
void SetFormParams(AcquisitionState& s, View& v);
void TakeStartTime(AcquisitionState& s, Clock& clock);

// START steps 1 to 15 (everything before Connect2Vorn). Returns the pause to make (ms) before
// Connect2Vorn: 2000 when the requested config.txt was missing, else 0.
int StartAcquisition(AcquisitionState& s, View& v, Clock& clock);
// The STOP click: StopRequested and the window's idle look, at once.
void StopAcquisition(AcquisitionState& s, View& v);

}  // namespace velmont
