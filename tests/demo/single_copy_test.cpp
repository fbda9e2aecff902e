// The program as a user starts it: one copy at a time, a second start
// bringing the first forward and ending, and a copy that died not blocking
// the next.
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QHostInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "form1.h"
#include "single_copy.h"

using kr32demo::SingleCopy;

namespace {

// chown takes a bare number, so no account with this id has to exist; it only has to differ from
// the user running the tests.
constexpr uid_t kOtherUser = 54321;

// Changes owner and group together. Giving a file away needs root, so the tests that call this
// skip themselves first for other users.
bool give_away(const QString& path) { return ::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0; }

}  // namespace

// Tests at two levels: real kr32demo processes started from the folder of the test binary, and
// SingleCopy objects within this process, where two objects on one folder stand for two copies.
class SingleCopyTest : public QObject {
    Q_OBJECT
private:
    // Shared by the processes the member start() makes, so that they compete for the same lock.
    // Tests that build SingleCopy themselves use a folder of their own.
    QTemporaryDir runtime_;

    // The QProcess destructor kills a process still running, so a QVERIFY that returns early
    // leaves no copy behind to disturb later tests.
    std::unique_ptr<QProcess> start() {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/kr32demo"), {});
        return p;
    }

private slots:
    void initTestCase() {
        QFile::setPermissions(runtime_.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void aSecondCopyEndsSilentlyWhileTheFirstRuns() {
        auto first = start();
        QVERIFY(first->waitForStarted());
        // waitForFinished gives false when the time runs out, which is the pass here. The three
        // seconds also let the first copy claim its place before the second starts.
        QVERIFY2(!first->waitForFinished(3000), "the first copy keeps running");

        auto second = start();
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        // A copy that dies without ending cleanly leaves no lock behind.
        first->kill();
        // kill() sends SIGKILL, so the copy runs no cleanup. Waiting reaps it, so its process id
        // is gone before the third copy starts.
        QVERIFY(first->waitForFinished(5000));
        auto third = start();
        QVERIFY(third->waitForStarted());
        QVERIFY2(!third->waitForFinished(3000), "the next copy starts");
        third->kill();
        third->waitForFinished(5000);
    }

    void aSecondStartBringsTheFirstWindowForward() {
        QTemporaryDir runtime;
        SingleCopy first(runtime.path()), second(runtime.path());
        QVERIFY(first.claim());
        QVERIFY(!second.claim());
        kr32demo::Form1 window(QCoreApplication::applicationDirPath());
        QVERIFY(window.start_up());
        connect(&first, &SingleCopy::come_forward_asked, &window, &kr32demo::Form1::come_forward);
        window.showMinimized();
        // Window states and socket messages arrive as events; the QTRY macros keep the event loop
        // running until the condition holds or time runs out.
        QTRY_VERIFY(window.isMinimized());
        QVERIFY(second.ask_running_copy_to_come_forward());
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
        QTRY_VERIFY(window.isActiveWindow());
    }

    void onlyItsOwnMessageIsHeard() {
        QTemporaryDir runtime;
        SingleCopy first(runtime.path());
        QVERIFY(first.claim());
        int asked = 0;
        connect(&first, &SingleCopy::come_forward_asked, [&] { ++asked; });
        // A whole line with the wrong text, 65536 bytes without a line end, and the right words
        // without their line end: none may count as a request.
        for (const QByteArray& message : {QByteArray("hello\n"), QByteArray(1 << 16, 'x'), QByteArray("come forward")}) {
            QLocalSocket socket;
            socket.connectToServer(runtime.path() + "/kr32demo.socket");
            QVERIFY(socket.waitForConnected(1000));
            socket.write(message);
            socket.waitForBytesWritten(1000);
            // The listener lives in this same thread, so it can read the message only while the
            // event loop runs here.
            QTest::qWait(50);
            socket.disconnectFromServer();
        }
        QTest::qWait(50);
        QCOMPARE(asked, 0);
        // A real request must still be counted; otherwise the zero above could come from a
        // listener that hears nothing at all.
        QVERIFY(SingleCopy(runtime.path()).ask_running_copy_to_come_forward());
        QTRY_COMPARE(asked, 1);
    }

    void aFloodOfIdleConnectionsLeavesTheSocketWorking() {
        // More connections held open than the process has descriptors for,
        // were the copy to keep them all.
        constexpr int kFlood = 1100;
        rlimit before;
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &before) == 0);
        if (before.rlim_max < 1600) QSKIP("the process may not have descriptors enough for the flood");
        rlimit during = before;
        // Both ends of each connection are in this process: 1100 client sockets leave at most 500
        // of the 1600 descriptors, too few for 1100 accepted ends.
        during.rlim_cur = 1600;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &during) == 0);
        QTemporaryDir runtime;
        SingleCopy first(runtime.path());
        QVERIFY(first.claim());
        int asked = 0;
        connect(&first, &SingleCopy::come_forward_asked, [&] { ++asked; });
        std::vector<std::unique_ptr<QLocalSocket>> flood;
        for (int k = 0; k < kFlood; ++k) {
            flood.push_back(std::make_unique<QLocalSocket>());
            flood.back()->connectToServer(runtime.path() + "/kr32demo.socket");
            // Lets the listener take in connections as they are made, rather than leaving them all
            // queued until the loop ends.
            QCoreApplication::processEvents();
        }
        QVERIFY(SingleCopy(runtime.path()).ask_running_copy_to_come_forward());
        QTRY_COMPARE(asked, 1);
        // The idle ones are let go.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(flood.begin(), flood.end(),
                                             [](const auto& s) { return s->state() == QLocalSocket::UnconnectedState; }),
                                 SingleCopy::kSilentMs + 3000);
        flood.clear();
        QVERIFY(SingleCopy(runtime.path()).ask_running_copy_to_come_forward());
        QTRY_COMPARE(asked, 2);
        // The limit holds for the whole process, so the old one is put back for the tests that
        // follow.
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &before) == 0);
    }

    void aFolderNotTheUsersAloneKeepsNoCopyOut() {
        if (::geteuid() != 0) QSKIP("only root can give a folder to another user");
        QTemporaryDir dir;
        const QString others = dir.filePath("others");
        QVERIFY(QDir().mkdir(others));
        QVERIFY(give_away(others));
        SingleCopy first(others), second(others);
        QVERIFY(first.claim());
        QVERIFY(second.claim());
        // claim() returning true means the copy may run, not that it holds a lock. Root could
        // write in this folder, so the missing file shows the folder was passed over.
        QVERIFY(!QFile::exists(others + "/kr32demo.lock"));
        // A folder of the user's own that others may enter is closed to them.
        const QString open = dir.filePath("open");
        QVERIFY(QDir().mkdir(open));
        // Set by chmod because the mode mkdir gives is cut down by the umask.
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0777) == 0);
        SingleCopy mine(open), again(open);
        QVERIFY(mine.claim());
        QVERIFY(!again.claim());
        QCOMPARE(QFileInfo(open).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteOther), QFileDevice::Permissions());
    }

    void withoutARuntimeFolderAnotherUsersLockDoesNotKeepItFromStarting() {
        if (::geteuid() != 0) QSKIP("only root can plant another user's files");
        // A shared temporary folder in which another user has made Qt's
        // fallback runtime folder and a lock of the program's name.
        QTemporaryDir dir;
        const QString shared = dir.filePath("tmp"), home = dir.filePath("home");
        QVERIFY(QDir().mkpath(shared) && QDir().mkpath(home));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        const QString qt_runtime = shared + "/runtime-" + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
        QVERIFY(QDir().mkdir(qt_runtime));
        // The mode is what a private runtime folder should have, so the owner is the only thing
        // wrong with it.
        QVERIFY(::chmod(QFile::encodeName(qt_runtime).constData(), 0700) == 0 && give_away(qt_runtime));
        QFile planted(shared + "/kr32demo.lock");
        QVERIFY(planted.open(QIODevice::WriteOnly));
        // Process id, program name and host, one to a line. The id is this test's own, so it
        // belongs to a process alive throughout.
        planted.write(QByteArray::number(::getpid()) + "\nkr32demo\n" + QHostInfo::localHostName().toUtf8() + "\n");
        planted.close();
        QVERIFY(give_away(planted.fileName()));
        // Hides the member start(): with both XDG variables removed, the program has to work out
        // its folders from TMPDIR and HOME.
        auto start = [&] {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            env.remove(QStringLiteral("XDG_CACHE_HOME"));
            env.insert(QStringLiteral("TMPDIR"), shared);
            env.insert(QStringLiteral("HOME"), home);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p->setProcessEnvironment(env);
            p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/kr32demo"), {});
            return p;
        };
        auto first = start();
        QVERIFY(first->waitForStarted());
        QVERIFY2(!first->waitForFinished(3000), "it starts");
        // Without XDG_CACHE_HOME the cache folder is .cache under HOME, which the other user has
        // not touched.
        QVERIFY(QFile::exists(home + "/.cache/kr32demo/kr32demo.lock"));
        auto second = start();
        QVERIFY(second->waitForFinished(10000));
        // The second copy ending shows that the lock in the home folder does its work, not merely
        // that it exists.
        QCOMPARE(second->exitCode(), 0);
        first->kill();
        first->waitForFinished(5000);
    }
};

QTEST_MAIN(SingleCopyTest)
#include "single_copy_test.moc"
