// The program as a user starts it: one copy at a time, a second start
// bringing the first forward and ending, and a copy that died not blocking
// the next.
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "form1.h"
#include "single_copy.h"

using kr32demo::SingleCopy;

// Tests the rule at two levels: real kr32demo processes for starting, ending and dying, and
// SingleCopy objects inside this process for the messages between copies.
class SingleCopyTest : public QObject {
    Q_OBJECT
private:
    // A private runtime directory keeps these copies apart from one the user may have running.
    QTemporaryDir runtime_;

    // Returns without waiting, so the caller decides whether to wait for the start or the end. The
    // program is expected beside the test's own executable.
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
        // A runtime directory is meant to be accessible to its owner alone.
        QFile::setPermissions(runtime_.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void aSecondCopyEndsSilentlyWhileTheFirstRuns() {
        auto first = start();
        QVERIFY(first->waitForStarted());
        // waitForFinished() returns false when the time runs out, so a pass costs the full three
        // seconds.
        QVERIFY2(!first->waitForFinished(3000), "the first copy keeps running");

        auto second = start();
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        // A copy that dies without ending cleanly leaves no lock behind.
        first->kill();
        QVERIFY(first->waitForFinished(5000));
        auto third = start();
        QVERIFY(third->waitForStarted());
        QVERIFY2(!third->waitForFinished(3000), "the next copy starts");
        // Ended and waited for, so no process is left when its QProcess is destroyed.
        third->kill();
        third->waitForFinished(5000);
    }

    void aSecondStartBringsTheFirstWindowForward() {
        QTemporaryDir runtime;
        SingleCopy first(runtime.path()), second(runtime.path());
        QVERIFY(first.claim());
        // The claim is refused even within one process, which lets this test play both copies.
        QVERIFY(!second.claim());
        kr32demo::Form1 window(QCoreApplication::applicationDirPath());
        QVERIFY(window.start_up());
        connect(&first, &SingleCopy::come_forward_asked, &window, &kr32demo::Form1::come_forward);
        window.showMinimized();
        // Window states change through the event loop, so they are polled for and not checked at
        // once.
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
        // A wrong line, 65536 bytes with no line end, and the right words without a line end: none
        // may raise the signal, even once the sender has disconnected.
        for (const QByteArray& message : {QByteArray("hello\n"), QByteArray(1 << 16, 'x'), QByteArray("come forward")}) {
            QLocalSocket socket;
            socket.connectToServer(runtime.path() + "/kr32demo.socket");
            QVERIFY(socket.waitForConnected(1000));
            socket.write(message);
            socket.waitForBytesWritten(1000);
            // Runs the event loop, since the listening copy lives on this same thread.
            QTest::qWait(50);
            socket.disconnectFromServer();
        }
        QTest::qWait(50);
        QCOMPARE(asked, 0);
        // A genuine request after the bad ones shows that the listener still answers.
        QVERIFY(SingleCopy(runtime.path()).ask_running_copy_to_come_forward());
        QTRY_COMPARE(asked, 1);
    }
};

QTEST_MAIN(SingleCopyTest)
#include "single_copy_test.moc"
