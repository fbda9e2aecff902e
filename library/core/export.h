// How an effect is exported: C linkage, undecorated name, visible. Everything
// else in the library is hidden.
#pragma once

#define KR32_EXPORT extern "C" __attribute__((visibility("default")))
