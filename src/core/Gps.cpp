#include "Gps.h"

namespace velmont {

void CheckGpsBlock(AcquisitionState&) {}
void DecodeGpsBlock(AcquisitionState&) {}

}  // namespace velmont
