// How an effect is exported. Each effect's body is defined as NAME_effect
// (KR32_EFFECT(NAME)), with C linkage and hidden; the export NAME itself is
// a forwarder written from korel32.h (exports.cpp; on Windows the DLL's
// dispatcher, which also picks the instruction set) that runs the body as
// KR32_ENTRY says. Everything else in the library is hidden.
#pragma once

#include "korel32.h"

#define KR32_EFFECT(name) extern "C" int32_t KR32_CALL name##_effect

#ifdef _WIN32
// The DLL's exports and their ordinals come from windows/Korel32.def.
#define KR32_EXPORT extern "C"
#else
#define KR32_EXPORT extern "C" __attribute__((visibility("default")))
#endif
