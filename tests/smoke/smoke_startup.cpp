/*
 * Runs the built application as a separate process in a throwaway home with the offscreen platform
 * and a preloaded helper, then checks that it ends by itself with a normal exit and code 0. The
 * update check is aimed at a loopback port that nothing listens on. The merged output must show
 * that the web site's host was looked up there and that the HTTP request then failed.
 */
#include "BuildConfig.h"
#include "QuillcastTestMain.h"

#include <QProcess>
#include <QTcpServer>
#include <QtTest>

class SmokeStartup : public QObject
{
    Q_OBJECT
private slots:
    void startsAndEndsCleanly();
};

void SmokeStartup::startsAndEndsCleanly()
{
    // The temporary home is removed when the test ends; with XDG_CONFIG_HOME below it, settings
    // stay out of the user's own folders.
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

    // The update check, due 2 s after start, is sent to a local port that nobody listens on.
    quint16 closedPort = 0;
    {
        // The system picks a free port; the probe closes when this block ends, leaving the port
        // with nothing listening.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    env.insert("QUILLCAST_LOOPBACK_PORT", QString::number(closedPort));

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QUILLCAST_APP_PATH, {});
    QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));
    // The output is read and logged before any check, so a failing run still shows what the
    // application printed.
    const bool finished = app.waitForFinished(90000);
    const QString output = QString::fromLocal8Bit(app.readAll());
    qInfo().noquote() << output;
    QVERIFY2(finished, "the application did not end after its windows were closed");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    // The host macro joins the literal at compile time, and %1 becomes the closed port.
    QVERIFY2(output.contains(QStringLiteral("loopback lookup: " QUILLCAST_WEBSITE_HOST ":80 -> 127.0.0.1:%1\n")
                                 .arg(closedPort)),
             "the update check did not look up the web site");
    QVERIFY2(output.contains("HTTP error: Connection"), "the update check did not fail at the closed port");
}

QUILLCAST_TEST_MAIN(SmokeStartup)
#include "smoke_startup.moc"
