#include "Acquisition.h"

namespace velmont {

void InitParams(AcquisitionState&, View&) {}
void InitStart(AcquisitionState&, View&) {}
void SetFormParams(AcquisitionState&, View&) {}
void TakeStartTime(AcquisitionState&, Clock&) {}
int StartAcquisition(AcquisitionState&, View&, Clock&) { return 0; }
void StopAcquisition(AcquisitionState& s, View&) { s.StopRequested = true; }

}  // namespace velmont
