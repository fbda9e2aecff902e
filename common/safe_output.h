// A file written whole or not at all, safely in shared folders: the core
// of OutputFile without Qt, which the Python package's batches write
// through too.
//
// A regular file (or a new one) is written to a temporary file beside it,
// which replaces it only when complete: a failed write leaves the old file
// as it was. A FIFO or a character device (/dev/null, a terminal, a pipe
// named as /dev/stdout) is written to as a stream, never replaced; a
// folder, a block device or a socket is refused.
//
// Against another user of the machine, in a world-writable sticky folder
// such as /tmp (the kernel's rules for shared folders, applied here to
// every step of the path, which the kernel cannot guard: the temporary file
// is renamed over the target, and no open() follows the links):
// - a symbolic link, as the last part of the path or as one of its
//   folders, is followed only when it belongs to this user or to the
//   folder's owner (fs.protected_symlinks);
// - a FIFO or a regular file there that belongs to neither is refused
//   (fs.protected_fifos, fs.protected_regular): nobody can block a run
//   with a FIFO, take the picture through one, or hand it a file to fill.
// A file replaced passes its permissions on to the new one, but never its
// set-user-ID, set-group-ID, sticky or world-write bits.
#pragma once

#include <cstddef>
#include <string>

namespace kr32app {

class SafeOutput {
public:
    explicit SafeOutput(std::string path);
    ~SafeOutput();  // a file not committed is thrown away
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;

    // Opens for writing; false, with `reason` said (lower case), when the
    // path cannot be written.
    bool open(std::string& reason);
    // The descriptor to write to, while open.
    int descriptor() const { return fd_; }
    // Writes every byte (a stream may take them a part at a time); false,
    // with the system's reason, when it cannot.
    bool write_all(const void* bytes, size_t count, std::string& reason);
    // Puts the file in place (a stream: nothing more to do); false, with
    // `reason` said, when it cannot be: the old file is kept.
    bool commit(std::string& reason);
    // Gives up: the temporary file goes, the old file stays.
    void cancel();

private:
    std::string path_;
    int folder_ = -1;        // the target's folder, held open
    std::string name_;       // the target's name in it
    std::string temporary_;  // beside it, until committed; empty for a stream
    int fd_ = -1;
    int slot_ = -1;          // the temporary's place among those in flight
};

// Makes the folders of `path` that are missing (as mkdir -p does), each
// link on the way followed only by the rule above; false, with `reason`
// said, when a folder cannot be made or reached.
bool make_folders(const std::string& path, std::string& reason);

// From now on SIGINT, SIGTERM and SIGHUP first remove the temporary files
// of every SafeOutput not yet committed, then end the process as the signal
// would have: an interrupted run leaves no temporary file and no partial
// result. For a program's main (a library leaves its host's signals alone).
void remove_temporaries_on_signals();

// The system's reason for an error number, lower case, as messages say it.
std::string system_reason_text(int error_number);

}  // namespace kr32app
