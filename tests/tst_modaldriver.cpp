/*
 * Checks that `ModalDriver` turns mismatched or leftover modal windows into failures of the test
 * that queued the answers. Each row of `caseEndsWithItsFailure` reruns this executable as a child
 * process, limited by the "driverCase:tag" argument to the matching row of `driverCase` and marked
 * by an environment variable. In that row, `driverCase` queues answers on a driver, opens the
 * boxes or dialogs that its `Steps` value names, and waits with `waitAllAnswered`. The parent
 * judges the child by its exit code and output. Running the failing rows in a child keeps their
 * expected failures out of the parent's result.
 */
#include "ModalDriver.h"
#include "QuillcastTestMain.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Set in the environment of the child process that runs one of the cases the driver must fail.
const char* const ChildVariable = "QUILLCAST_MODALDRIVER_CHILD";

// Long enough for a child to start and end on a busy machine, far below the 300 s that a case
// waiting on an unanswered widget lasts.
const int ChildLimitMs = 60000;

// Each value picks one scenario in `driverCase`'s switch; `addRows` pairs it with the failure text
// expected.
enum class Steps {
    AnswersFit,
    UnexpectedBox,
    BoxAnswerMeetsFileDialog,
    FileAnswerMeetsBox,
    DialogAnswerMeetsBox,
    DialogLeftOpen,
    BoxLeftOpenOverDialog,
};

} // namespace

// Lets `Steps` serve as a QTest data column type.
Q_DECLARE_METATYPE(Steps)

class TstModalDriver : public QObject
{
    Q_OBJECT
private slots:
    // Both slots share the same rows, so a data tag the parent passes names the same scenario in
    // the child.
    void caseEndsWithItsFailure_data() { addRows(); }
    void caseEndsWithItsFailure();
    // Run by the case above in a child process, one row each; skipped elsewhere.
    void driverCase_data() { addRows(); }
    void driverCase();

private:
    static void addRows();
};

void TstModalDriver::addRows()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("failure"); // empty: the case passes
    QTest::newRow("answers fit") << Steps::AnswersFit << QString();
    QTest::newRow("unexpected box") << Steps::UnexpectedBox
                                    << QStringLiteral("unexpected modal box \"Surprise\": \"Nobody expects this box\"");
    QTest::newRow("box answer, file dialog shown")
        << Steps::BoxAnswerMeetsFileDialog
        << QStringLiteral("modal QFileDialog \"Pick a file\" came where the next answer is for a message box");
    QTest::newRow("file answer, box shown")
        << Steps::FileAnswerMeetsBox
        << QStringLiteral("modal box \"Question\": \"Go on?\" came where the next answer is for a file dialog");
    QTest::newRow("dialog answer, box shown")
        << Steps::DialogAnswerMeetsBox
        << QStringLiteral("modal box \"Question\": \"Go on?\" came where the next answer is for a dialog");
    // Fails at the test's line that queued the answer, and everything left open is closed.
    QTest::newRow("dialog left open after its answer")
        << Steps::DialogLeftOpen << QStringLiteral("QDialog \"Held\" still open 5 s after the last answer");
    QTest::newRow("box left open over its dialog")
        << Steps::BoxLeftOpenOverDialog << QStringLiteral("box \"Stuck\": \"Nobody closes this box\" still open 5 s after the last answer");
}

void TstModalDriver::caseEndsWithItsFailure()
{
    QFETCH(QString, failure);
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // QTest runs only the function and row named by "function:tag"; the child's `driverCase` sees
    // the variable and does not skip.
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("driverCase:") + tag });
    QVERIFY(child.waitForStarted());
    // On time-out the child is killed and reaped, so its output so far can still be read and
    // reported; with the 60000 ms limit the message says 60 s.
    const bool ended = child.waitForFinished(ChildLimitMs);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QByteArray output = child.readAll();
    QVERIFY2(ended, qPrintable(QStringLiteral("the case did not end within %1 s:\n").arg(ChildLimitMs / 1000)
                               + QString::fromUtf8(output)));
    // A crash gives CrashExit and fails here, whatever the exit code.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    if (failure.isEmpty()) {
        QVERIFY2(child.exitCode() == 0, output.constData());
        return;
    }
    // QTest's exit code counts failed functions, so 1 means the one `driverCase` row failed.
    QVERIFY2(child.exitCode() == 1, output.constData());
    // The exact line QTest prints for a failure: two spaces after "FAIL!", then the function, tag
    // and message.
    const QByteArray line = "FAIL!  : TstModalDriver::driverCase(" + tag.toUtf8() + ") " + failure.toUtf8();
    QVERIFY2(output.contains(line), qPrintable("no line \"" + QString::fromUtf8(line) + "\" in:\n" + QString::fromUtf8(output)));
    // The place named is the case's own, not the driver's.
    const QByteArray place = output.mid(output.indexOf(line)).split('\n').value(1);
    QVERIFY2(place.contains("Loc: [") && place.contains("tst_modaldriver.cpp("), place.constData());
}

void TstModalDriver::driverCase()
{
    // In a normal run the variable is unset, so the row only reports a skip.
    if (qEnvironmentVariableIsEmpty(ChildVariable))
        QSKIP("runs in the child process of caseEndsWithItsFailure");
    QFETCH(Steps, steps);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("chosen.txt"));
    ModalDriver driver;
    switch (steps) {
    case Steps::AnswersFit:
        // Answers are queued in the order the windows come: an accept for the information box,
        // then the path for the save dialog.
        driver.accept();
        driver.chooseFile(path);
        QMessageBox::information(nullptr, QStringLiteral("Notice"), QStringLiteral("An expected box"));
        QCOMPARE(QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save as"), folder.path()), path);
        break;
    case Steps::UnexpectedBox:
        // No answer is queued, so the box is unexpected.
        QMessageBox::warning(nullptr, QStringLiteral("Surprise"), QStringLiteral("Nobody expects this box"));
        break;
    case Steps::BoxAnswerMeetsFileDialog:
        driver.clickButton(QStringLiteral("OK"));
        QFileDialog::getOpenFileName(nullptr, QStringLiteral("Pick a file"), folder.path());
        break;
    case Steps::FileAnswerMeetsBox:
        driver.chooseFile(path);
        QMessageBox::question(nullptr, QStringLiteral("Question"), QStringLiteral("Go on?"));
        break;
    case Steps::DialogLeftOpen: {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Held"));
        // The answer does nothing, so the dialog stays open after it and only the driver can end
        // `exec`.
        driver.answer(ModalDriver::Kind::Dialog, [](QWidget*) {});
        dialog.exec();
        break;
    }
    case Steps::BoxLeftOpenOverDialog: {
        QDialog dialog;
        driver.answer(ModalDriver::Kind::Dialog, [](QWidget* w) {
            // The zero timer opens the box after the dialog's answer returns; with `w` as context,
            // the timer is dropped if the dialog is gone first.
            QTimer::singleShot(0, w, [] { QMessageBox::warning(nullptr, QStringLiteral("Stuck"), QStringLiteral("Nobody closes this box")); });
        });
        // The box's answer also leaves it open, so the box remains over the dialog.
        driver.answer(ModalDriver::Kind::Box, [](QWidget*) {});
        dialog.exec();
        break;
    }
    case Steps::DialogAnswerMeetsBox:
        driver.answer(ModalDriver::Kind::Dialog, [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        QMessageBox::question(nullptr, QStringLiteral("Question"), QStringLiteral("Go on?"));
        break;
    }
    QVERIFY(driver.waitAllAnswered());
}

QUILLCAST_TEST_MAIN(TstModalDriver)
#include "tst_modaldriver.moc"
