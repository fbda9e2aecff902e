#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

namespace kr32app {

QString system_reason(int error_number) {
    return QString::fromLocal8Bit(std::strerror(error_number ? error_number : EIO)).toLower();
}

namespace {

constexpr int kMostLinks = 40;  // as the kernel follows (ELOOP beyond)

enum class Kind { Replace, Stream, Refused };

struct Target {
    Kind kind = Kind::Refused;
    QString path;
    QString reason;
};

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString parent_of(const QString& path) { return QFileInfo(path).absolutePath(); }

// The kernel's rule for shared folders (fs.protected_symlinks): a link in
// a sticky, world-writable folder is followed only by its owner, or when
// the folder's owner owns it too.
bool may_follow(const QString& link, const struct stat& link_status) {
    struct stat folder;
    if (::stat(native(parent_of(link)).constData(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link_status.st_uid == ::geteuid() || link_status.st_uid == folder.st_uid;
}

Target refused(const QString& reason) { return {Kind::Refused, {}, reason}; }

Target of_kind(const QString& path, mode_t mode) {
    if (S_ISREG(mode)) return {Kind::Replace, path, {}};
    if (S_ISFIFO(mode) || S_ISCHR(mode)) return {Kind::Stream, path, {}};
    if (S_ISDIR(mode)) return refused(QStringLiteral("it is a folder"));
    if (S_ISBLK(mode)) return refused(QStringLiteral("it is a block device, which is not written over"));
    if (S_ISSOCK(mode)) return refused(QStringLiteral("it is a socket"));
    return refused(QStringLiteral("it is a special file, which is not written over"));
}

// Where writing `path` lands, each link on the way checked.
Target resolve(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        struct stat status;
        if (::lstat(native(current).constData(), &status) != 0) {
            if (errno == ENOENT) return {Kind::Replace, current, {}};  // a new file
            return refused(system_reason(errno));
        }
        if (!S_ISLNK(status.st_mode)) return of_kind(current, status.st_mode);
        if (!may_follow(current, status))
            return refused(QStringLiteral("it is a link of another user's in a shared folder, which is not followed"));
        // A stream behind the link (/dev/stdout on a pipe or a terminal):
        // opened through it, by the kernel.
        struct stat behind;
        if (::stat(native(current).constData(), &behind) == 0 && (S_ISFIFO(behind.st_mode) || S_ISCHR(behind.st_mode)))
            return {Kind::Stream, current, {}};
        QByteArray to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(native(current).constData(), to.data(), size_t(to.size()));
        if (n < 0 || n >= to.size()) return refused(system_reason(n < 0 ? errno : ENAMETOOLONG));
        to.truncate(n);
        const QString next = QFile::decodeName(to);
        current = QDir::cleanPath(QDir::isAbsolutePath(next) ? next : parent_of(current) + QLatin1Char('/') + next);
    }
    return refused(system_reason(ELOOP));
}

}  // namespace

OutputFile::OutputFile(const QString& path) : path_(path) {}

OutputFile::~OutputFile() { cancel(); }

bool OutputFile::open(QString& reason) {
    const Target target = resolve(path_);
    if (target.kind == Kind::Refused) {
        reason = target.reason;
        return false;
    }
    target_ = target.path;
    int fd = -1;
    if (target.kind == Kind::Stream) {
        fd = ::open(native(target_).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        struct stat status;
        if (fd >= 0 && (::fstat(fd, &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)))) {
            ::close(fd);
            reason = QStringLiteral("it changed while it was opened");
            return false;
        }
    } else {
        // A name of our own beside the target, made here and nowhere else
        // (O_EXCL); the permissions a new file gets (0666 less the umask),
        // or those of the file it replaces.
        struct stat old;
        const bool replaces = ::stat(native(target_).constData(), &old) == 0;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary_ = target_ + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            fd = ::open(native(temporary_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) temporary_.clear();
        else if (replaces) (void)::fchmod(fd, old.st_mode & 07777);
    }
    if (fd < 0) {
        reason = system_reason(errno);
        return false;
    }
    if (!file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        cancel();
        reason = file_.errorString().toLower();
        return false;
    }
    return true;
}

bool OutputFile::commit(QString& reason) {
    if (!file_.isOpen()) {
        reason = QStringLiteral("it was not opened");
        return false;
    }
    // The buffered bytes written and on the disk before the file takes the
    // old one's place; a failure keeps the system's reason (a full disk, a
    // size limit).
    errno = 0;
    bool written = file_.error() == QFileDevice::NoError && file_.flush();
    int error_number = errno;
    if (written && !temporary_.isEmpty() && ::fsync(file_.handle()) != 0) {
        written = false;
        error_number = errno;
    }
    if (!written) {
        reason = error_number ? system_reason(error_number) : file_.errorString().toLower();
        cancel();
        return false;
    }
    file_.close();
    if (!temporary_.isEmpty()) {
        if (::rename(native(temporary_).constData(), native(target_).constData()) != 0) {
            reason = system_reason(errno);
            cancel();
            return false;
        }
        temporary_.clear();
    }
    return true;
}

void OutputFile::cancel() {
    file_.close();
    if (!temporary_.isEmpty()) ::unlink(native(temporary_).constData());
    temporary_.clear();
}

}  // namespace kr32app
