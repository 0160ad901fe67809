#include "TimeShift.h"

namespace velmont {

void DecodeShiftBlock(AcquisitionState&) {}

}  // namespace velmont
