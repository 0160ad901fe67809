/*
 * Gives the wall-clock time as whole microseconds since 1970 UTC.
 */
#include "ArchiveExport.h"

#include <chrono>

namespace velmont {

std::int64_t SystemNowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace velmont
