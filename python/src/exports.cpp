// The effects' exports by name, from the library linked into this module.
#include <cstring>

#include "korel32.h"
#include "picture_call.h"

namespace kr32py {

// Walks the table in order and returns the first exact, case-sensitive match. The address comes
// back untyped, so the caller must cast it to that export's own signature before calling it. The
// name goes straight to strcmp and must not be null.
void* export_named(const char* name) {
// The # operator spells the argument as a string, so KR32_EXPORT(KR2Blur) becomes the pair
// "KR2Blur" and the address of KR2Blur. Text and function therefore cannot drift apart, and an
// entry for an undeclared function does not compile.
#define KR32_EXPORT(f) {#f, reinterpret_cast<void*>(&f)}
    static const struct {
        const char* name;
        void* function;
    } kExports[] = {
        KR32_EXPORT(KR23DSystem),   KR32_EXPORT(KR2Blend),      KR32_EXPORT(KR2Blur),      KR32_EXPORT(KR2Contrast),
        KR32_EXPORT(KR2Diffuse),    KR32_EXPORT(KR2Emboss),     KR32_EXPORT(KR2Evanescent), KR32_EXPORT(KR2Explode),
        KR32_EXPORT(KR2Exposure),   KR32_EXPORT(KR2FillArea),   KR32_EXPORT(KR2FillColor), KR32_EXPORT(KR2Filter),
        KR32_EXPORT(KR2Flip),       KR32_EXPORT(KR2Ghost),      KR32_EXPORT(KR2Gradient),  KR32_EXPORT(KR2GreyCol),
        KR32_EXPORT(KR2GreyScale),  KR32_EXPORT(KR2Grid),       KR32_EXPORT(KR2Hard),      KR32_EXPORT(KR2Invert),
        KR32_EXPORT(KR2Laser),      KR32_EXPORT(KR2Magnify),    KR32_EXPORT(KR2Mask),      KR32_EXPORT(KR2Medium),
        KR32_EXPORT(KR2Mix),        KR32_EXPORT(KR2Monochrome), KR32_EXPORT(KR2Mosaic),    KR32_EXPORT(KR2Neon),
        KR32_EXPORT(KR2Opalescent), KR32_EXPORT(KR2Outline),    KR32_EXPORT(KR2Palette),   KR32_EXPORT(KR2Papers),
        KR32_EXPORT(KR2Pastel),     KR32_EXPORT(KR2Precious),   KR32_EXPORT(KR2RotBmp),    KR32_EXPORT(KR2RotFrame),
        KR32_EXPORT(KR2Sharp),      KR32_EXPORT(KR2Soften),     KR32_EXPORT(KR2Solarize),  KR32_EXPORT(KR2Special),
        KR32_EXPORT(KR2Spin),       KR32_EXPORT(KR2SpotLight),  KR32_EXPORT(KR2Stretch),   KR32_EXPORT(KR2Texture),
        KR32_EXPORT(KR2TileBmp),    KR32_EXPORT(KR2TrsptRgn),   KR32_EXPORT(KR2TubeLight), KR32_EXPORT(KR2ValRGB),
        KR32_EXPORT(KR2Wave),       KR32_EXPORT(KR2WebColors),  KR32_EXPORT(KR2Wipe),      KR32_EXPORT(KR2XRay),
        KR32_EXPORT(KR2Zoom),
    };
#undef KR32_EXPORT
    for (const auto& e : kExports)
        if (std::strcmp(e.name, name) == 0) return e.function;
    // A name with no entry gives null; a new export has to be added above before it can be found.
    return nullptr;
}

}  // namespace kr32py
