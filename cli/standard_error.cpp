/*
 * Keeps a private duplicate of descriptor 2 for kr32's messages and, under one mutex, counts the
 * live silencers so that the first points descriptor 2 at /dev/null and the last points it back.
 */
#include "standard_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

namespace kr32cli {

namespace {

std::mutex mutex;
int silencers = 0;
int own_fd = -1, null_fd = -1;
FILE* own = nullptr;

}  // namespace

FILE* own_standard_error() {
    std::lock_guard lock(mutex);
    if (!own) {
        // The floor of 3 keeps the copy off descriptors 0 to 2, even when one of them is closed.
        own_fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        own = own_fd >= 0 ? fdopen(own_fd, "w") : nullptr;
        if (!own) {
            own = stderr;
            own_fd = null_fd = -1;  // nothing silenced: kr32 would silence itself
        }
    }
    return own;
}

bool standard_error_is_terminal() { return isatty(fileno(own_standard_error())) == 1; }

CodecsSilenced::CodecsSilenced() {
    std::lock_guard lock(mutex);
    if (silencers++ == 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
}

CodecsSilenced::~CodecsSilenced() {
    std::lock_guard lock(mutex);
    if (--silencers == 0 && own_fd >= 0) dup2(own_fd, STDERR_FILENO);
}

}  // namespace kr32cli
