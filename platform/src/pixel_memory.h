// Memory for pixel buffers. Fresh pages cost far more than the pixels they
// hold (every first touch is a page fault), and effects make and drop
// scratch bitmaps of one size call after call, so freed blocks of a
// middling size are kept and handed out again, cleared.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kr32::platform {

// Zeroed memory for `bytes` bytes starting on a 64-byte boundary, or null.
uint32_t* take_pixel_memory(size_t bytes);
void give_back_pixel_memory(uint32_t* p, size_t bytes);

}  // namespace kr32::platform
