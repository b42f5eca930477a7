/*
 * Tests the QProgressIndicator spinner by rendering it into images and checking pixels: its
 * defaults and properties, the geometry and fading of its twelve bars, clockwise turning, bar
 * width, visibility when stopped, timer handling and degenerate sizes. Helpers render the widget
 * offscreen, step it by sending timer events directly, and read back the opaque bar's direction or
 * width, so most cases need no real timer. Timing cases instead attach an event filter that logs
 * the timer ids reaching the spinner, and bound how often they arrive.
 */
#include "QuillcastTestMain.h"

#include "QProgressIndicator.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTimerEvent>

#include <cmath>

namespace {

QImage render(QProgressIndicator& spinner)
{
    // A zero-sized widget would give a null image whose pixel loops never run; clamping to 1 x 1
    // keeps at least one pixel for isBlank to inspect.
    QImage image(qMax(spinner.width(), 1), qMax(spinner.height(), 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // With only DrawChildren, and not DrawWindowBackground, no background fill is painted, so any
    // nonzero alpha afterwards comes from the spinner's own painting.
    spinner.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool isBlank(const QImage& image)
{
    // Blank means every pixel has alpha 0; the first partly covered pixel, even an antialiased
    // edge, ends the scan.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// Steps the pattern as its timer would, without waiting for the timer.
void tick(QProgressIndicator& spinner, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        // Timer id 0 matches no running timer, and the cases below expect even a stopped spinner
        // to advance on such an event.
        QTimerEvent event(0);
        QCoreApplication::sendEvent(&spinner, &event);
    }
}

// Direction (degrees clockwise from straight up) of the most opaque bar of a 40 x 40 render:
// the highest alpha found along each spoke's centre line.
int opaqueBarDirection(const QImage& image)
{
    // (19, 19) is the centre of a 40 x 40 spinner, per the geometry rows; there the upright bar
    // spans 7 to 19 pixels from the centre, so radii 9..17 stay inside each bar.
    const double cx = 19.0, cy = 19.0;
    int best = -1, bestAlpha = -1;
    for (int direction = 0; direction < 360; direction += 30) {
        const double rad = direction * M_PI / 180.0;
        int alpha = 0;
        for (int r = 9; r <= 17; ++r) {
            // x grows with sin and y shrinks with cos, so 0 degrees points up and 90 right; for 0
            // the samples run from (19, 10) up to (19, 2).
            const int x = int(std::floor(cx + r * std::sin(rad)));
            const int y = int(std::floor(cy - r * std::cos(rad)));
            alpha = qMax(alpha, qAlpha(image.pixel(x, y)));
        }
        // The strict comparison keeps the earlier spoke on a tie, and since bestAlpha starts at -1
        // the first spoke is always taken, so the result is never -1.
        if (alpha > bestAlpha) {
            bestAlpha = alpha;
            best = direction;
        }
    }
    return best;
}

// Width of the fully opaque bar of a render at angle 0 (it stands upright).
int opaqueBarWidth(const QImage& image)
{
    // Bars other than the first are drawn with alpha below 1 and antialiased edges are partial, so
    // counting pixels of alpha exactly 255 per row measures the upright opaque bar.
    int widest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) == 255;
        widest = qMax(widest, count);
    }
    return widest;
}

// Records the timers that fire on one object.
class TimerSpy : public QObject
{
public:
    // Qt removes an event filter when the filter object is destroyed, so a spy scoped to a block
    // stops recording at its end.
    explicit TimerSpy(QObject* watched) { watched->installEventFilter(this); }
    QList<int> ids;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Ids are kept in arrival order with repeats, so the list's size counts ticks and a QSet
        // of it counts distinct timers.
        if (event->type() == QEvent::Timer)
            ids << static_cast<QTimerEvent*>(event)->timerId();
        // Returning false passes the event on to the spinner, so watching never stops the
        // animation.
        return false;
    }
};

// Counts ticks for at least `ms`, and until the first, and checks they come no faster than
// `delay` allows (coarse timers may fire up to 5 % early).
void expectTicksNoFasterThan(QProgressIndicator& spinner, int delay, int ms)
{
    TimerSpy spy(&spinner);
    QElapsedTimer clock;
    clock.start();
    // Waiting first for `ms`, then up to 10 seconds for a first tick, gives a window of at least
    // `ms` that holds at least one tick.
    QTest::qWait(ms);
    const bool ticked = QTest::qWaitFor([&spy] { return !spy.ids.isEmpty(); }, 10000);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(ticked, "the animation did not tick");
    // One tick per 0.9 x delay plus one is allowed: at a delay of 100 over 700 ms, 700 / 90 + 1 is
    // about 8.8, so nine ticks fail, while the default 40 ms delay would give about 17.
    QVERIFY2(spy.ids.size() <= elapsed / (delay * 0.9) + 1,
             qPrintable(QString("%1 ticks in %2 ms at a delay of %3 ms").arg(spy.ids.size()).arg(elapsed).arg(delay)));
}

} // namespace

// QtTest runs each private slot as one case; a slot ending in _data supplies the rows its partner
// runs once for each.
class TstProgressIndicator : public QObject
{
    Q_OBJECT
private slots:
    void defaultsAndProperties();
    void geometry_data();
    void geometry();
    void opaqueBarTurnsClockwise_data();
    void opaqueBarTurnsClockwise();
    void barWidthFactorSwitchesAbove32Pixels_data();
    void barWidthFactorSwitchesAbove32Pixels();
    void stoppedSpinnerPaintsOnlyWhenDisplayedWhenStopped();
    void secondStartResetsAngleWithoutSecondTimer();
    void newDelayOnRunningSpinner();
    void newDelayOnStoppedSpinnerOnlyChangesNextStart();
    void degenerateSizesPaintNothing_data();
    void degenerateSizesPaintNothing();
};

void TstProgressIndicator::defaultsAndProperties()
{
    QProgressIndicator spinner;
    QVERIFY(!spinner.isAnimated());
    QVERIFY(!spinner.isDisplayedWhenStopped());
    QCOMPARE(spinner.sizeHint(), QSize(20, 20));
    QCOMPARE(spinner.heightForWidth(57), 57);
    QCOMPARE(spinner.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(spinner.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(spinner.focusPolicy(), Qt::NoFocus);

    // Reading by name through the meta-object also checks the property names themselves.
    QCOMPARE(spinner.property("delay").toInt(), 40);
    QCOMPARE(spinner.property("color").value<QColor>(), QColor(Qt::black));
    QCOMPARE(spinner.property("displayedWhenStopped").toBool(), false);

    // setProperty returns true only for a declared property; a misspelt name would create a
    // dynamic property and return false.
    QVERIFY(spinner.setProperty("delay", 100));
    QVERIFY(spinner.setProperty("color", QColor(Qt::gray)));
    QVERIFY(spinner.setProperty("displayedWhenStopped", true));
    QCOMPARE(spinner.property("delay").toInt(), 100);
    QCOMPARE(spinner.property("color").value<QColor>(), QColor(Qt::gray));
    QVERIFY(spinner.isDisplayedWhenStopped());
    // Showing the spinner when stopped does not start it.
    QVERIFY(!spinner.isAnimated());

    // The colour reaches the bars: the opaque one is drawn in it.
    spinner.resize(20, 20);
    const QImage image = render(spinner);
    // At 20 x 20 the centre is (9, 9) and the upright bar covers x 8..9, y 0..5, so (9, 3) lies in
    // the opaque bar; at alpha 255 the premultiplied pixel equals the plain colour.
    QCOMPARE(QColor(image.pixel(9, 3)), QColor(Qt::gray));
}

void TstProgressIndicator::geometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QRect>("bar");
    QTest::addColumn<int>("radius");

    // The centre is (side - 1) / 2 in integers (20 gives 9, 33 gives 16, 60 gives 29) and each bar
    // starts at the edge, y = -centre; its length is 6 at 20 and 12 at 40.
    QTest::newRow("20x20 at rest") << QSize(20, 20) << 0 << QPoint(9, 9) << QRect(-1, -9, 2, 6) << 1;
    QTest::newRow("20x20 after a tick") << QSize(20, 20) << 1 << QPoint(9, 9) << QRect(-1, -9, 2, 6) << 1;
    QTest::newRow("40x40 at rest") << QSize(40, 40) << 0 << QPoint(19, 19) << QRect(-1, -19, 2, 12) << 1;
    QTest::newRow("40x40 after a tick") << QSize(40, 40) << 1 << QPoint(19, 19) << QRect(-1, -19, 2, 12) << 1;
    QTest::newRow("32x32 thick bars") << QSize(32, 32) << 0 << QPoint(15, 15) << QRect(-1, -15, 3, 10) << 1;
    QTest::newRow("33x33 thin bars") << QSize(33, 33) << 0 << QPoint(16, 16) << QRect(-1, -16, 2, 10) << 1;
    QTest::newRow("40x20 uses the smaller side") << QSize(40, 20) << 0 << QPoint(19, 9) << QRect(-1, -9, 2, 6) << 1;
    // Five ticks turn the pattern 150 degrees; at 60 pixels the bar is 4 wide with corner radius
    // 2.
    QTest::newRow("60x60 rounder bars") << QSize(60, 60) << 5 << QPoint(29, 29) << QRect(-2, -29, 4, 18) << 2;
}

// The render matches twelve bars of the expected rectangle, each 30 degrees further
// anticlockwise and 1/12 more transparent than the one before.
void TstProgressIndicator::geometry()
{
    QFETCH(QSize, size);
    QFETCH(int, ticks);
    QFETCH(QPoint, centre);
    QFETCH(QRect, bar);
    QFETCH(int, radius);

    QProgressIndicator spinner;
    spinner.resize(size);
    spinner.setDisplayedWhenStopped(true);
    tick(spinner, ticks);

    // QImage comparison is pixel exact, so this reference must use the same antialiasing, brushes
    // and painting order as the spinner; any drift in angle, alpha or rectangle fails.
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    QPainter p(&expected);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        QColor c(Qt::black);
        // Bar i fades by i/12: bar 0 has alpha 1, bar 6 alpha 0.5, bar 11 alpha 1/12.
        c.setAlphaF(1.0f - i / 12.0f);
        p.setBrush(c);
        p.save();
        p.translate(centre);
        // Bar 0 turns 30 degrees clockwise per tick and each later bar sits 30 degrees behind it:
        // after one tick bar 0 is at 30 and bar 1 at 0.
        p.rotate(30.0f * ticks - 30.0f * i);
        // AbsoluteSize makes the radius pixels rather than a percentage of the rectangle.
        p.drawRoundedRect(bar, radius, radius, Qt::AbsoluteSize);
        p.restore();
    }
    p.end();

    QCOMPARE(render(spinner), expected);
}

void TstProgressIndicator::opaqueBarTurnsClockwise_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("direction");
    QTest::newRow("at rest: straight up") << 0 << 0;
    QTest::newRow("one tick") << 1 << 30;
    QTest::newRow("three ticks") << 3 << 90;
    QTest::newRow("eleven ticks") << 11 << 330;
    // Twelve steps of 30 degrees make 360, so the direction wraps to 0 and thirteen ticks land on
    // 30 again.
    QTest::newRow("twelve ticks: a full turn") << 12 << 0;
    QTest::newRow("thirteen ticks") << 13 << 30;
}

void TstProgressIndicator::opaqueBarTurnsClockwise()
{
    QFETCH(int, ticks);
    QFETCH(int, direction);
    QProgressIndicator spinner;
    spinner.resize(40, 40);
    spinner.setDisplayedWhenStopped(true);
    tick(spinner, ticks);
    QCOMPARE(opaqueBarDirection(render(spinner)), direction);
}

void TstProgressIndicator::barWidthFactorSwitchesAbove32Pixels_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("width");
    // Row names give bar length times factor; the expected widths truncate those products, e.g. 10
    // x 0.35 = 3.5 gives 3 and 12 x 0.23 = 2.76 gives 2.
    QTest::newRow("20: 6 * 0.35") << 20 << 2;
    QTest::newRow("32: 10 * 0.35") << 32 << 3;
    QTest::newRow("33: 10 * 0.23") << 33 << 2;
    QTest::newRow("40: 12 * 0.23") << 40 << 2;
}

void TstProgressIndicator::barWidthFactorSwitchesAbove32Pixels()
{
    QFETCH(int, side);
    QFETCH(int, width);
    QProgressIndicator spinner;
    spinner.resize(side, side);
    spinner.setDisplayedWhenStopped(true);
    QCOMPARE(opaqueBarWidth(render(spinner)), width);
}

void TstProgressIndicator::stoppedSpinnerPaintsOnlyWhenDisplayedWhenStopped()
{
    QProgressIndicator spinner;
    spinner.resize(40, 40);
    QVERIFY(isBlank(render(spinner)));

    spinner.startAnimation();
    QVERIFY(spinner.isAnimated());
    // Two ticks at 30 degrees each put the opaque bar at 60.
    tick(spinner, 2);
    const QImage running = render(spinner);
    QVERIFY(!isBlank(running));
    QCOMPARE(opaqueBarDirection(running), 60);

    spinner.stopAnimation();
    QVERIFY(!spinner.isAnimated());
    QVERIFY(isBlank(render(spinner)));

    // Frozen where it stopped.
    spinner.setDisplayedWhenStopped(true);
    // The frame stays where the animation stopped, so displaying it again reproduces the running
    // image pixel for pixel.
    QCOMPARE(render(spinner), running);
}

void TstProgressIndicator::secondStartResetsAngleWithoutSecondTimer()
{
    QProgressIndicator spinner;
    spinner.resize(40, 40);
    spinner.startAnimation();
    tick(spinner, 3);
    QCOMPARE(opaqueBarDirection(render(spinner)), 90);

    // A second start on a running spinner puts the opaque bar straight up again and keeps it
    // running.
    spinner.startAnimation();
    QVERIFY(spinner.isAnimated());
    QCOMPARE(opaqueBarDirection(render(spinner)), 0);

    TimerSpy spy(&spinner);
    QTRY_VERIFY(!spy.ids.isEmpty());
    // Time for a second timer to show.
    QTest::qWait(300);
    // Every recorded tick carries one id, so restarting left a single active timer.
    QCOMPARE(QSet<int>(spy.ids.cbegin(), spy.ids.cend()).size(), 1);

    spinner.stopAnimation();
    spy.ids.clear();
    // After stopping, no timer event reaches the spinner for 150 ms.
    QTest::qWait(150);
    QVERIFY(spy.ids.isEmpty());
}

void TstProgressIndicator::newDelayOnRunningSpinner()
{
    QProgressIndicator spinner;
    spinner.startAnimation();
    // The new delay must apply to the timer already running, not only to the next start.
    spinner.setAnimationDelay(100);
    QVERIFY(spinner.isAnimated());
    QCOMPARE(spinner.property("delay").toInt(), 100);
    expectTicksNoFasterThan(spinner, 100, 700);
}

void TstProgressIndicator::newDelayOnStoppedSpinnerOnlyChangesNextStart()
{
    QProgressIndicator spinner;
    // Setting the delay while stopped starts no timer.
    spinner.setAnimationDelay(100);
    QVERIFY(!spinner.isAnimated());
    {
        TimerSpy spy(&spinner);
        QTest::qWait(150);
        QVERIFY(spy.ids.isEmpty());
    }
    spinner.startAnimation();
    expectTicksNoFasterThan(spinner, 100, 700);
}

void TstProgressIndicator::degenerateSizesPaintNothing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("0x0") << QSize(0, 0);
    QTest::newRow("0x30") << QSize(0, 30);
    QTest::newRow("30x0") << QSize(30, 0);
    QTest::newRow("1x30") << QSize(1, 30);
    QTest::newRow("30x2") << QSize(30, 2);
    QTest::newRow("3x3") << QSize(3, 3);
}

void TstProgressIndicator::degenerateSizesPaintNothing()
{
    QFETCH(QSize, size);
    QProgressIndicator spinner;
    spinner.resize(size);
    spinner.setDisplayedWhenStopped(true);
    spinner.startAnimation();
    tick(spinner, 1);
    // Even when animated, displayed and ticked, sides of 0 to 3 pixels on either axis paint
    // nothing.
    QVERIFY(isBlank(render(spinner)));
}

QUILLCAST_TEST_MAIN(TstProgressIndicator)
#include "tst_progressindicator.moc"
