#include "HighPass.h"

namespace velmont {

void SetUpHighPass(AcquisitionState&) {}
std::int32_t HighPassStep(AcquisitionState&, int, std::int32_t x) { return x; }
void FilterCheckBoxClick(AcquisitionState&, View&, bool) {}
void OffsetCheckBoxClick(AcquisitionState&, bool) {}

}  // namespace velmont
