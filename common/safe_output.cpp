#include "safe_output.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>
#include <random>
#include <utility>

namespace kr32app {

std::string system_reason_text(int error_number) {
    std::string text = std::strerror(error_number ? error_number : EIO);
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

namespace {

constexpr int kMostLinks = 40;  // as the kernel follows (ELOOP beyond)
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;  // a folder one may only pass through too
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// ---- The temporary files in flight, for a signal's clean-up ----
// Slots a signal handler can read without a lock: each holds the folder
// and the name of a temporary file that exists, or may, until committed.
struct InFlight {
    std::atomic<int> state{0};  // kFree, kFilling or kHeld
    std::atomic<bool> opening{false};  // its file being made, by the thread `owner`
    std::atomic<long> owner{0};
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
// Set by the signal's clean-up: no temporary file is made from then on.
std::atomic<bool> ending{false};
long this_thread_id() { return long(::syscall(SYS_gettid)); }  // async-signal-safe
constexpr int kFree = 0, kFilling = 1, kHeld = 2;
// A batch has a few files in flight a worker (its result, an animation's
// frame), and at most 256 workers.
constexpr int kMostInFlight = 2048;
InFlight in_flight[kMostInFlight];
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

// Takes a slot for `name` in `folder`, before the file is made: a signal
// between the two removes nothing that exists. -1 when all are taken (the
// file is then not removed on a signal).
int hold(int folder, const std::string& name) {
    if (name.size() > NAME_MAX) return -1;
    for (int i = 0; i < kMostInFlight; ++i) {
        int expected = kFree;
        if (!in_flight[i].state.compare_exchange_strong(expected, kFilling)) continue;
        in_flight[i].folder = folder;
        std::memcpy(in_flight[i].name, name.c_str(), name.size() + 1);
        in_flight[i].state.store(kHeld);
        return i;
    }
    return -1;
}

void release(int& slot) {
    if (slot >= 0) in_flight[slot].state.store(kFree);
    slot = -1;
}

// Makes the temporary file of `slot` (held), unless the process is ending:
// then -1 with EINTR. The clean-up waits for a file being made to be made,
// so that none appears after it has looked.
int make_temporary(int slot, int folder, const char* name) {
    InFlight* f = slot >= 0 ? &in_flight[slot] : nullptr;
    if (f) {
        f->owner.store(this_thread_id());
        f->opening.store(true);
    }
    int fd = -1;
    if (ending.load()) errno = EINTR;
    else fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    const int error_number = errno;
    if (f) f->opening.store(false);
    errno = error_number;
    return fd;
}

void remove_temporaries_and_end(int signal_number) {
    ending.store(true);
    const long me = this_thread_id();
    for (InFlight& f : in_flight) {
        if (f.state.load() != kHeld) continue;
        // Another thread making its file: a moment, at most about a second.
        // (The thread this handler interrupted makes no more.)
        for (int wait = 0; wait < 1000 && f.opening.load() && f.owner.load() != me; ++wait) {
            const timespec millisecond{0, 1000000};
            ::nanosleep(&millisecond, nullptr);
        }
        ::unlinkat(f.folder, f.name, 0);
    }
    // The signal again, as it would have ended the process: delivered once
    // this handler returns and the signal is no longer blocked.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// ---- The path walked one part at a time ----

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& o) noexcept {
        if (this != &o) reset(std::exchange(o.fd_, -1));
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// The kernel's rule for shared folders: in a sticky, world-writable folder,
// an entry that belongs neither to this user nor to the folder's owner is
// another user's, whose links are not followed and whose FIFOs and files
// are not opened (fs.protected_symlinks, _fifos, _regular).
bool another_users_in_shared_folder(int folder, const struct stat& entry) {
    struct stat f;
    if (::fstat(folder, &f) != 0) return true;
    const bool shared = (f.st_mode & S_ISVTX) && (f.st_mode & S_IWOTH);
    return shared && entry.st_uid != ::geteuid() && entry.st_uid != f.st_uid;
}

void push_parts(std::deque<std::string>& parts, const std::string& path) {
    std::deque<std::string> ahead;
    for (size_t at = 0; at <= path.size();) {
        const size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) ahead.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    parts.insert(parts.begin(), ahead.begin(), ahead.end());
}

// `words` with `name` in quotes where "%" stands.
std::string with_name(std::string_view words, const std::string& name) {
    std::string text;
    const size_t at = words.find('%');
    text.append(words.substr(0, at)).append(1, '"').append(name).append(1, '"').append(words.substr(at + 1));
    return text;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder.back() == '/' ? folder + name : folder + '/' + name;
}

enum class Kind { NewFile, Replace, Stream, StreamThroughLink, Folder };

struct Walked {
    Descriptor folder;  // holding the last part
    std::string name;   // the last part, in `folder`
    Kind kind = Kind::NewFile;
    struct stat status {};  // the last part's, where it exists
};

// Walks `path` a part at a time from the root or the working folder,
// following each link itself, so that the rule is kept at every step.
// `make`: every part a folder, those missing made. False, with `reason`
// said, when the path is refused or cannot be walked.
bool walk(const std::string& path, bool make, Walked& out, std::string& reason) {
    if (path.empty()) {
        reason = system_reason_text(ENOENT);
        return false;
    }
    Descriptor folder(::open(path[0] == '/' ? "/" : ".", kFolderFlags));
    if (folder.get() < 0) {
        reason = system_reason_text(errno);
        return false;
    }
    std::string shown = path[0] == '/' ? "/" : "";  // the folder reached, as named in messages
    std::deque<std::string> parts;
    push_parts(parts, path);
    // A link at the end that leads to a FIFO or a device by a way the walk
    // cannot take (/dev/stdout, whose /proc link names no file): opened
    // through the link, by the kernel.
    Descriptor stream_folder;
    std::string stream_link;
    int links = 0;
    Kind kind = Kind::Folder;  // a path of no parts, or ending in "." or "..", is a folder
    std::string name;
    struct stat status {};
    while (!parts.empty()) {
        name = parts.front();
        parts.pop_front();
        const bool last = parts.empty();
        kind = Kind::Folder;
        if (name == ".") continue;
        if (name == "..") {
            folder.reset(::openat(folder.get(), "..", kFolderFlags));
            if (folder.get() < 0) {
                reason = system_reason_text(errno);
                return false;
            }
            shown = joined(shown, name);
            continue;
        }
        if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                reason = system_reason_text(errno);
                return false;
            }
            if (make) {
                if (::mkdirat(folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
                    reason = system_reason_text(errno);
                    return false;
                }
                parts.push_front(name);  // made (or made meanwhile): walked into next
                continue;
            }
            if (!last) {
                reason = system_reason_text(ENOENT);
                return false;
            }
            kind = Kind::NewFile;
            break;
        }
        if (S_ISLNK(status.st_mode)) {
            if (another_users_in_shared_folder(folder.get(), status)) {
                reason = last && !make ? "it is a link of another user's in a shared folder, which is not followed"
                                       : with_name("its folder % is a link of another user's in a shared folder, which "
                                                   "is not followed",
                                                   joined(shown, name));
                return false;
            }
            if (++links > kMostLinks) {
                reason = system_reason_text(ELOOP);
                return false;
            }
            struct stat behind;
            if (last && !make && ::fstatat(folder.get(), name.c_str(), &behind, 0) == 0 &&
                (S_ISFIFO(behind.st_mode) || S_ISCHR(behind.st_mode))) {
                stream_folder.reset(::dup(folder.get()));
                stream_link = name;
            }
            std::string to(PATH_MAX, '\0');
            const ssize_t n = ::readlinkat(folder.get(), name.c_str(), to.data(), to.size());
            if (n <= 0 || size_t(n) >= to.size()) {
                reason = system_reason_text(n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG);
                return false;
            }
            to.resize(size_t(n));
            if (to[0] == '/') {
                folder.reset(::open("/", kFolderFlags));
                shown.assign(1, '/');
                if (folder.get() < 0) {
                    reason = system_reason_text(errno);
                    return false;
                }
            }
            push_parts(parts, to);
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            if (last && !make) break;  // kind: a folder
            Descriptor next(::openat(folder.get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
            if (next.get() < 0) {
                reason = system_reason_text(errno);
                return false;
            }
            folder = std::move(next);
            shown = joined(shown, name);
            continue;
        }
        if (!last || make) {
            reason = with_name("% is not a folder", joined(shown, name));
            return false;
        }
        kind = S_ISREG(status.st_mode) ? Kind::Replace
               : S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) ? Kind::Stream
                                                                        : Kind::Folder;
        if (kind == Kind::Folder) {
            reason = S_ISBLK(status.st_mode)    ? "it is a block device, which is not written over"
                     : S_ISSOCK(status.st_mode) ? "it is a socket"
                                                : "it is a special file, which is not written over";
            return false;
        }
        if (another_users_in_shared_folder(folder.get(), status)) {
            reason = S_ISREG(status.st_mode) ? "it is a file of another user's in a shared folder, which is not written over"
                     : S_ISFIFO(status.st_mode) ? "it is a FIFO of another user's in a shared folder, which is not written to"
                                                : "it is a device of another user's in a shared folder, which is not written to";
            return false;
        }
    }
    if (make) {
        out.folder = std::move(folder);
        out.kind = Kind::Folder;
        return true;
    }
    if (kind == Kind::NewFile && stream_folder.get() >= 0) {
        out.folder = std::move(stream_folder);
        out.name = stream_link;
        out.kind = Kind::StreamThroughLink;
        return true;
    }
    if (kind == Kind::Folder) {
        reason = "it is a folder";
        return false;
    }
    out.folder = std::move(folder);
    out.name = name;
    out.kind = kind;
    out.status = status;
    return true;
}

}  // namespace

SafeOutput::SafeOutput(std::string path) : path_(std::move(path)) {}

SafeOutput::~SafeOutput() {
    cancel();
    if (folder_ >= 0) ::close(folder_);
}

bool SafeOutput::open(std::string& reason) {
    if (fd_ >= 0) return true;
    Walked target;
    // A path that ends in a slash names a folder, whatever is there.
    if (!path_.empty() && path_.back() == '/') {
        reason = "it is a folder";
        return false;
    }
    if (!walk(path_, false, target, reason)) return false;
    if (target.kind == Kind::Stream || target.kind == Kind::StreamThroughLink) {
        const bool through_link = target.kind == Kind::StreamThroughLink;
        Descriptor fd(::openat(target.folder.get(), target.name.c_str(),
                               O_WRONLY | O_NOCTTY | O_CLOEXEC | (through_link ? 0 : O_NOFOLLOW)));
        if (fd.get() < 0) {
            reason = system_reason_text(errno);
            return false;
        }
        // What was opened is what was judged (a FIFO not swapped for another
        // file meanwhile).
        struct stat opened;
        if (::fstat(fd.get(), &opened) != 0 || !(S_ISFIFO(opened.st_mode) || S_ISCHR(opened.st_mode)) ||
            (!through_link && (opened.st_dev != target.status.st_dev || opened.st_ino != target.status.st_ino))) {
            reason = "it changed while it was opened";
            return false;
        }
        fd_ = fd.release();
        return true;
    }
    // A name of our own beside the target, made here and nowhere else
    // (O_EXCL); the permissions a new file gets (0666 less the umask), or
    // those of the file it replaces less the bits that would give it away.
    if (folder_ >= 0) ::close(folder_);
    folder_ = target.folder.release();
    name_ = target.name;
    std::random_device entropy;
    std::mt19937_64 names((uint64_t(entropy()) << 32) ^ entropy());
    int error_number = 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(names()));
        temporary_ = name_;
        if (temporary_.size() + std::strlen(suffix) > NAME_MAX) temporary_.assign(1, '.').append(std::to_string(names()));
        temporary_.append(suffix);
        slot_ = hold(folder_, temporary_);
        fd_ = make_temporary(slot_, folder_, temporary_.c_str());
        error_number = errno;
        if (fd_ < 0) release(slot_);
        if (fd_ < 0 && error_number != EEXIST) break;
    }
    if (fd_ < 0) {
        temporary_.clear();
        reason = system_reason_text(error_number);
        return false;
    }
    if (target.kind == Kind::Replace) {
        constexpr mode_t kPassedOn = S_IRWXU | S_IRWXG | S_IROTH | S_IXOTH;  // no set-ID, sticky or world-write bit
        (void)::fchmod(fd_, target.status.st_mode & kPassedOn);
    }
    return true;
}

bool SafeOutput::write_all(const void* bytes, size_t count, std::string& reason) {
    if (fd_ < 0) {
        reason = "it was not opened";
        return false;
    }
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = ::write(fd_, at, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = system_reason_text(n < 0 ? errno : EIO);
            return false;
        }
        at += n;
        count -= size_t(n);
    }
    return true;
}

bool SafeOutput::commit(std::string& reason) {
    if (fd_ < 0) {
        reason = "it was not opened";
        return false;
    }
    if (temporary_.empty()) {  // a stream
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 && errno != EINTR) {
            reason = system_reason_text(errno);
            return false;
        }
        return true;
    }
    // On the disk before the file takes the old one's place; a failure
    // keeps the system's reason (a full disk, a size limit).
    if (::fsync(fd_) != 0 || ::close(std::exchange(fd_, -1)) != 0 ||
        ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
        reason = system_reason_text(errno);
        cancel();
        return false;
    }
    temporary_.clear();
    release(slot_);
    return true;
}

void SafeOutput::cancel() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
    release(slot_);
}

bool make_folders(const std::string& path, std::string& reason) {
    Walked folder;
    return walk(path, true, folder, reason);
}

void remove_temporaries_on_signals() {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        if (::sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;  // nohup's, say
        struct sigaction clean_up {};
        clean_up.sa_handler = remove_temporaries_and_end;
        sigemptyset(&clean_up.sa_mask);
        for (const int other : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&clean_up.sa_mask, other);
        ::sigaction(signal_number, &clean_up, nullptr);
    }
}

}  // namespace kr32app
