// The program as a user starts it: one copy at a time, a second start ending
// silently, and a copy that died not blocking the next.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class SingleCopyTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir runtime_;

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
        third->kill();
        third->waitForFinished(5000);
    }
};

QTEST_MAIN(SingleCopyTest)
#include "single_copy_test.moc"
