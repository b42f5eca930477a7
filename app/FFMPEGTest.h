#pragma once

#include <QByteArray>
#include <QWidget>

class QProcess;

namespace Ui {
class FFMPEGTest;
}

// Developer's frame preview page: decodes a span of a video with the bundled ffmpeg into
// raw RGB frames, reads the input's duration, frame size and rate from ffmpeg's report,
// and shows the frames one by one in its label.
class FFMPEGTest : public QWidget
{
    Q_OBJECT
public:
    explicit FFMPEGTest(QWidget* parent = nullptr);
    ~FFMPEGTest() override;

    // The bundled ffmpeg executable and the video it decodes.
    static QString ffmpegPath();
    static QString inputVideoPath();

    // The process whose output the page reads; the page takes ownership and drops any earlier one.
    void setProcess(QProcess* process);
    QProcess* process() const;

    // What has been read so far.
    const QByteArray& frameBuffer() const;
    int frameWidth() const;
    int frameHeight() const;
    float fps() const;
    qint64 durationMs() const;
    int alignedReads() const;

public slots:
    void on_pushButton_clicked();
    void onReadyReadStandardOutput();
    void onReadyReadStandardError();
    // Decodes the span from `intime` to `out_time`, in milliseconds.
    void runFFMPEG(long intime = 0, long out_time = 0);
    // Shows the buffered frames one per second, blocking the calling thread meanwhile.
    void runTask();

private:
    qint64 frameBytes() const;
    bool waitForFrame(int index);

    Ui::FFMPEGTest* ui;
    QProcess* m_process = nullptr;
    QByteArray m_frameBuffer;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    float m_fps = 0;
    qint64 m_durationMs = 0;
    int m_alignedReads = 0;
};
