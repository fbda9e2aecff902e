// How an effect is exported: C linkage, undecorated name, visible. Everything
// else in the library is hidden.
#pragma once

#ifdef _WIN32
// The DLL's exports and their ordinals come from windows/Korel32.def.
#define KR32_EXPORT extern "C"
#else
#define KR32_EXPORT extern "C" __attribute__((visibility("default")))
#endif
