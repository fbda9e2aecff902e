// Rows of pixels between arrays and surfaces. Each loop is copied for each
// instruction set; the array's row is packed (its channels side by side)
// and, for the 32-bit forms, aligned to 4 bytes.
#pragma once

#include <cstdint>

namespace kr32py::rows {

// RGB(A) or BGR(A) bytes into surface colours 0x00BBGGRR.
void rgb_to_surface(const uint8_t* in, uint32_t* out, int w, bool bgr);
void rgba_to_surface(const uint32_t* in, uint32_t* out, int w, bool bgr);

// Surface colours into RGB bytes, or into RGBA with the alpha of `alpha`
// (bytes) or of `alpha_of` (the top byte of each of its values).
void surface_to_rgb(const uint32_t* in, uint8_t* out, int w, bool bgr);
void surface_to_rgba(const uint32_t* in, uint32_t* out, const uint8_t* alpha, int w, bool bgr);
void surface_to_rgba_keeping(const uint32_t* in, uint32_t* out, const uint32_t* alpha_of, int w, bool bgr);

// RGBA in place as a surface's own memory: the alpha kept aside and
// cleared, and put back.
void take_alpha(uint32_t* row, uint8_t* alpha, int w);
void put_alpha(uint32_t* row, const uint8_t* alpha, int w);
void put_alpha_of(uint32_t* row, const uint32_t* alpha_of, int w);
// The top bytes of a packed RGBA row.
void alpha_bytes(const uint32_t* row, uint8_t* alpha, int w);

}  // namespace kr32py::rows
