// A file written whole or not at all, safely in shared folders, through a
// QFile: SafeOutput (safe_output.h) for Qt's writers.
//
// A regular file (or a new one) is written to a temporary file beside it,
// which replaces it only when complete: a failed write leaves the old file
// as it was. A FIFO or a character device (/dev/null, a terminal, a pipe
// named as /dev/stdout) is written to as a stream, never replaced; a
// folder, a block device or a socket is refused. In a world-writable
// sticky folder (/tmp), another user's links (as the file or as any folder
// on its way), FIFOs and files are refused, as safe_output.h says.
#pragma once

#include <QFile>
#include <QString>

#include "safe_output.h"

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
    SafeOutput output_;
    QFile file_;
};

// The reason for the last failed system call, as the messages say it.
QString system_reason(int error_number);

// Makes the folder `path` and those missing above it, as safe_output.h's
// make_folders does; false, with `reason` said, when it cannot.
bool make_folders(const QString& path, QString& reason);

}  // namespace kr32app
