// Preloaded into the real executable by the smoke test: some seconds after the
// application object exists, answers any modal box and then closes every window,
// so the program ends through its normal path.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace {

void startAutoClose()
{
    const int afterMs = qEnvironmentVariableIntValue("QUILLCAST_AUTOCLOSE_MS");
    auto* clock = new QElapsedTimer;
    clock->start();
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [clock, afterMs] {
        if (clock->elapsed() < afterMs)
            return;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
            return;
        }
        QApplication::closeAllWindows();
    });
    timer->start(100);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startAutoClose)
