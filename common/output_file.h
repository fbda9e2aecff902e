// A file written whole or not at all, safely in shared folders.
//
// A regular file (or a new one) is written to a temporary file beside it,
// which replaces it only when complete: a failed write leaves the old file
// as it was. A FIFO or a character device (/dev/null, a terminal, a pipe
// named as /dev/stdout) is written to as a stream, never replaced; a
// folder, a block device or a socket is refused.
//
// A symbolic link is followed only where the kernel's protection of shared
// folders would follow it: a link in a world-writable sticky folder (/tmp)
// that belongs neither to this user nor to the folder's owner is refused.
// The kernel cannot guard this itself, because the temporary file is
// renamed over the link's target and no link is followed by open().
#pragma once

#include <QFile>
#include <QString>

namespace kr32app {

class OutputFile {
public:
    explicit OutputFile(const QString& path);
    ~OutputFile();  // a file not committed is thrown away
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens for writing; false, with `reason` said (lower case), when the
    // path cannot be written.
    bool open(QString& reason);
    QFile* device() { return &file_; }
    // Puts the file in place (a stream: flushes it); false, with `reason`
    // said, when any byte could not be written: the old file is kept.
    bool commit(QString& reason);
    // Gives up: the temporary file goes, the old file stays.
    void cancel();

private:
    QString path_;
    QString target_;     // where the file lands, links followed
    QString temporary_;  // beside it, until committed; empty for a stream
    QFile file_;
};

// The reason for the last failed system call, as the messages say it.
QString system_reason(int error_number);

}  // namespace kr32app
