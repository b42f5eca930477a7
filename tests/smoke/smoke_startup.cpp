#include "QuillcastTestMain.h"

#include <QProcess>
#include <QtTest>

class SmokeStartup : public QObject
{
    Q_OBJECT
private slots:
    void startsAndEndsCleanly();
};

void SmokeStartup::startsAndEndsCleanly()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LD_PRELOAD", QUILLCAST_AUTOCLOSE_PATH);
    env.insert("QUILLCAST_AUTOCLOSE_MS", "3500");
    // The preloaded helper is not instrumented; the sanitizer runtime must not insist on coming first.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QUILLCAST_APP_PATH, {});
    QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));
    QVERIFY2(app.waitForFinished(90000), "the application did not end after its windows were closed");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

QUILLCAST_TEST_MAIN(SmokeStartup)
#include "smoke_startup.moc"
