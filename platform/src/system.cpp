// System colours, pauses and the last error.
#include <atomic>
#include <chrono>
#include <thread>

#include "state.h"

using namespace kr32::platform;

namespace {

std::atomic<SleepHook> sleep_hook{nullptr};
std::atomic<void*> sleep_context{nullptr};

// Callers test an index here before casting it to size_t, so a negative or unlisted one never
// reaches the colour table.
bool known_colour(int32_t index) {
    return index == COLOR_BTNFACE || index == COLOR_BTNSHADOW || index == COLOR_BTNHIGHLIGHT;
}

}  // namespace

namespace kr32::platform {

// Each thread has its own value, starting at 0.
thread_local DWORD last_error = 0;

void note_out_of_memory() { last_error = ERROR_NOT_ENOUGH_MEMORY; }

}  // namespace kr32::platform

extern "C" {

KR32_PLATFORM_API COLORREF GetSysColor(int32_t index) {
    return known_colour(index) ? state().sys_colors[static_cast<size_t>(index)].load() : 0;
}

KR32_PLATFORM_API BOOL SetSysColors(int32_t count, const int32_t* elements, const COLORREF* colors) {
    if (count < 0 || (count > 0 && (!elements || !colors))) return 0;
    // All indices are checked before any colour is stored, so one unknown index leaves every
    // colour as it was.
    for (int32_t i = 0; i < count; ++i) {
        if (!known_colour(elements[i])) return 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        // The top byte is dropped: 0xFF112233 is stored as 0x00112233. For a repeated index the
        // last colour wins.
        state().sys_colors[static_cast<size_t>(elements[i])].store(colors[i] & 0x00FFFFFF);
    }
    return 1;
}

KR32_PLATFORM_API DWORD GetLastError(void) { return last_error; }

KR32_PLATFORM_API void SetLastError(DWORD error) { last_error = error; }

KR32_PLATFORM_API void Sleep(DWORD milliseconds) {
    // A hook replaces the pause entirely; the thread sleeps only when none is set.
    if (SleepHook hook = sleep_hook.load()) {
        hook(milliseconds, sleep_context.load());
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

KR32_PLATFORM_API void SetSleepHook(SleepHook hook, void* context) {
    // Stored before the hook, so a Sleep that loads the new hook finds its context already in
    // place.
    sleep_context.store(context);
    sleep_hook.store(hook);
}

}  // extern "C"
