#include "Config.h"

namespace velmont {

void LoadConfig(AcquisitionState&) {}

}  // namespace velmont
