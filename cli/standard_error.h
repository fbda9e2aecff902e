// kr32's own messages kept apart from codecs' chatter. Some codec libraries
// print straight to standard error (libpng: "libpng error: ..."), and kr32
// says one line of its own per failure. So kr32 writes through a copy of
// the standard error it was started with, and while a codec works the
// process's own standard error leads nowhere.
#pragma once

#include <cstdio>

namespace kr32cli {

// The copy kr32's messages go to (made at the first call: call it first
// thing in main). Until then, and where no copy can be made, stderr.
FILE* own_standard_error();
bool standard_error_is_terminal();

// While one lives, on any thread, whatever the process writes to its
// standard error is dropped.
class CodecsSilenced {
public:
    CodecsSilenced();
    ~CodecsSilenced();
    CodecsSilenced(const CodecsSilenced&) = delete;
    CodecsSilenced& operator=(const CodecsSilenced&) = delete;
};

}  // namespace kr32cli
