#include "FFMPEGTest.h"

#include "ui_FFMPEGTest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace {

// The video the page decodes, next to ffmpeg in the bundle's Resources folder.
constexpr char kInputVideoName[] = "frame_preview.mp4";

QString resourcesFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources");
}

// Stops a run that is still going.
void endRun(QProcess* process)
{
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished();
    }
}

} // namespace

FFMPEGTest::FFMPEGTest(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::FFMPEGTest)
{
    ui->setupUi(this);
}

FFMPEGTest::~FFMPEGTest()
{
    // A run still going ends here, before the label it writes to is gone.
    setProcess(nullptr);
    delete ui;
}

QString FFMPEGTest::ffmpegPath()
{
    return resourcesFolder() + QStringLiteral("/ffmpeg");
}

QString FFMPEGTest::inputVideoPath()
{
    return resourcesFolder() + QLatin1Char('/') + QLatin1String(kInputVideoName);
}

void FFMPEGTest::setProcess(QProcess* process)
{
    if (process == m_process)
        return;
    if (m_process) {
        disconnect(m_process, nullptr, this, nullptr);
        endRun(m_process);
        delete m_process;
    }
    m_process = process;
    if (!m_process)
        return;
    m_process->setParent(this);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &FFMPEGTest::onReadyReadStandardOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &FFMPEGTest::onReadyReadStandardError);
}

QProcess* FFMPEGTest::process() const
{
    return m_process;
}

const QByteArray& FFMPEGTest::frameBuffer() const
{
    return m_frameBuffer;
}

int FFMPEGTest::frameWidth() const
{
    return m_frameWidth;
}

int FFMPEGTest::frameHeight() const
{
    return m_frameHeight;
}

float FFMPEGTest::fps() const
{
    return m_fps;
}

qint64 FFMPEGTest::durationMs() const
{
    return m_durationMs;
}

int FFMPEGTest::alignedReads() const
{
    return m_alignedReads;
}

qint64 FFMPEGTest::frameBytes() const
{
    return qint64(m_frameWidth) * m_frameHeight * 3;
}

void FFMPEGTest::on_pushButton_clicked()
{
}

void FFMPEGTest::runFFMPEG(long intime, long out_time)
{
    if (!m_process)
        setProcess(new QProcess(this));
    // An earlier run still writing would mix its frames into the new buffer.
    endRun(m_process);
    m_frameBuffer.clear();

    const QString start = QStringLiteral("%1").arg(intime / 1000.0);
    const QString length = QStringLiteral("%1").arg((double(out_time) - double(intime)) / 1000.0);
    const QStringList arguments {
        QStringLiteral("-i"), inputVideoPath(),
        QStringLiteral("-ss"), start,
        QStringLiteral("-t"), length,
        QStringLiteral("-f"), QStringLiteral("image2pipe"),
        QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
        QStringLiteral("-vcodec"), QStringLiteral("rawvideo"),
        QStringLiteral("-"),
    };
    m_process->start(ffmpegPath(), arguments, QIODevice::ReadWrite);
}

void FFMPEGTest::onReadyReadStandardOutput()
{
    if (!m_process)
        return;
    m_frameBuffer.append(m_process->readAllStandardOutput());
    const qint64 bytes = frameBytes();
    if (bytes != 0 && m_frameBuffer.size() % bytes == 0) {
        qDebug() << "frame buffer" << m_frameBuffer.size() << "bytes," << m_frameBuffer.size() / bytes << "frames";
        ++m_alignedReads;
    }
}

void FFMPEGTest::onReadyReadStandardError()
{
    if (!m_process)
        return;
    const QString text = QString::fromLocal8Bit(m_process->readAllStandardError());
    qDebug() << text;
    ui->label->setText(text);
    ui->label->setFixedSize(size());

    static const QRegularExpression durationPattern(QStringLiteral("\\sDuration: (\\d\\d):(\\d\\d):(\\d\\d\\.\\d\\d)"));
    static const QRegularExpression sizePattern(QStringLiteral("\\sStream.*Video:.*\\b(\\d+)x(\\d+)\\b"));
    // The rate may have decimals: "29.97 fps" is read as 29.97, not as the 97 after its point.
    static const QRegularExpression ratePattern(QStringLiteral("\\sStream.*Video:.*(?<![\\d.])(\\d+(?:\\.\\d+)?)\\s+fps\\b"));
    static const QRegularExpression progressPattern(QStringLiteral("\\stime=([\\d:.]+)"));

    const QRegularExpressionMatch duration = durationPattern.match(text);
    if (duration.hasMatch()) {
        const float seconds = duration.captured(1).toInt() * 3600 + duration.captured(2).toInt() * 60
            + duration.captured(3).toFloat();
        m_durationMs = qint64(1000 * seconds);
        qDebug() << "Duration: " << seconds << " seconds";
    }

    const QRegularExpressionMatch frameSize = sizePattern.match(text);
    if (frameSize.hasMatch()) {
        m_frameWidth = frameSize.captured(1).toInt();
        m_frameHeight = frameSize.captured(2).toInt();
        qDebug() << "Resolution: " << m_frameWidth << "x" << m_frameHeight;
    }

    const QRegularExpressionMatch rate = ratePattern.match(text);
    if (rate.hasMatch()) {
        m_fps = rate.captured(1).toFloat();
        qDebug() << "Frame Count: " << m_fps;
    }

    // ffmpeg's progress is recognised but not used.
    const QString progressTime = progressPattern.match(text).captured(1);
    Q_UNUSED(progressTime);
}

bool FFMPEGTest::waitForFrame(int index)
{
    const qint64 needed = (qint64(index) + 1) * frameBytes();
    while (m_frameBuffer.size() < needed) {
        // Nothing more can arrive: the display ends with the frames it has.
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return false;
        QThread::msleep(500);
        // The event loop is blocked here, so collect what ffmpeg wrote meanwhile.
        while (m_process->waitForReadyRead(0)) {
        }
    }
    return true;
}

void FFMPEGTest::runTask()
{
    // The frames of 30 seconds.
    if (!(m_fps * 30 > 0))
        return;
    const qint64 bytes = frameBytes();
    if (bytes <= 0)
        return;

    for (int i = 0;; ++i) {
        if (!waitForFrame(i))
            return;
        // Frames are packed rows of rgb24; QImage rows are padded, so copy through a view
        // with the packed row length.
        const auto* data = reinterpret_cast<const uchar*>(m_frameBuffer.constData() + qint64(i) * bytes);
        const QImage frame = QImage(data, m_frameWidth, m_frameHeight, qsizetype(m_frameWidth) * 3, QImage::Format_RGB888).copy();
        ui->label->setPixmap(QPixmap::fromImage(frame));
        ui->label->setFixedSize(m_frameWidth, m_frameHeight);
        // The event loop does not run until the display ends; paint each frame now.
        ui->label->repaint();
        QThread::msleep(1000);
        if (!(m_fps * 30 > i + 1))
            break;
    }
}
