// Running an export on the per-call reference path or the fast path.
#pragma once

#include "pixels.h"

namespace kr32::test {

// Runs `call` with the calling thread held to the per-call reference path.
template <class Call>
void on_reference_path(Call call) {
    kr32::force_reference_path(true);
    call();
    kr32::force_reference_path(false);
}

}  // namespace kr32::test
