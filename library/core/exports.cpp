// The library's 54 exports: each runs its effect's body (NAME_effect) as
// KR32_ENTRY says. On Windows the DLL's dispatcher does the same.
#include "entry.h"
#include "export.h"

#define KR32_FORWARD(name, parameters, arguments)    \
    KR32_EFFECT(name) parameters;                    \
    KR32_EXPORT int32_t KR32_CALL name parameters {  \
        KR32_ENTRY(name##_effect arguments)          \
    }
#include "kr32_forwarders.inc"
