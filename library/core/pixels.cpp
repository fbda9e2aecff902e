#include "pixels.h"

namespace kr32 {

namespace {
thread_local bool forced = false;
}

bool reference_path_forced() { return forced; }
void force_reference_path(bool on) { forced = on; }

}  // namespace kr32
