/*
 * Joins a SafeOutput, which supplies the descriptor and puts the file in place, to a QFile that
 * buffers the writes. open() must succeed before commit(), which empties and closes the QFile
 * before output_ commits.
 */
#include "output_file.h"

#include <cerrno>

namespace kr32app {

QString system_reason(int error_number) { return QString::fromLocal8Bit(system_reason_text(error_number).c_str()); }

OutputFile::OutputFile(const QString& path) : output_(QFile::encodeName(path).toStdString()) {}

OutputFile::~OutputFile() { cancel(); }

bool OutputFile::open(QString& reason) {
    std::string why;
    if (!output_.open(why)) {
        reason = QString::fromLocal8Bit(why.c_str());
        return false;
    }
    // DontCloseHandle leaves the descriptor open when file_ closes, so that output_ can still use
    // it in its own commit or cancel.
    if (!file_.open(output_.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        reason = file_.errorString().toLower();
        cancel();
        return false;
    }
    return true;
}

bool OutputFile::commit(QString& reason) {
    if (!file_.isOpen()) {
        reason = QStringLiteral("it was not opened");
        return false;
    }
    // The bytes QFile holds written before the file takes the old one's
    // place; a failure keeps the system's reason (a full disk, a size limit).
    errno = 0;
    // After an earlier write error the flush is skipped and errno stays 0, so the reason comes
    // from QFile's own text.
    const bool written = file_.error() == QFileDevice::NoError && file_.flush();
    const int error_number = errno;
    if (!written) {
        reason = error_number ? system_reason(error_number) : file_.errorString().toLower();
        cancel();
        return false;
    }
    file_.close();
    std::string why;
    if (!output_.commit(why)) {
        reason = QString::fromLocal8Bit(why.c_str());
        return false;
    }
    return true;
}

// Also run by the destructor, whether or not a commit came first.
void OutputFile::cancel() {
    file_.close();
    output_.cancel();
}

bool make_folders(const QString& path, QString& reason) {
    std::string why;
    if (make_folders(QFile::encodeName(path).toStdString(), why)) return true;
    reason = QString::fromLocal8Bit(why.c_str());
    return false;
}

}  // namespace kr32app
