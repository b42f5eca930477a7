#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// Generates a large, realistic SRT file: numbered cues of one or two text lines, Latin
// and CJK mixed, back to back in time. Deterministic, so every run parses the same bytes.
namespace SrtBenchInput {

inline QByteArray generate(int cueCount)
{
    static const QStringList latin = {
        "Where are you going?", "Nobody knows what happened.", "Keep your voice down.",
        "The train leaves at six.", "She never came back.", "We don't have much time.",
        "That's not what I meant!", "Open the door.",
    };
    static const QStringList cjk = {
        "我们应该早点出发。", "你要去哪里？", "没有人知道发生了什么。", "小声一点。",
        "火车六点开。", "她再也没有回来。", "時間がないから。", "그건 내 뜻이 아니었어!",
    };

    std::uint32_t state = 12345;
    const auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const auto time = [](qint64 ms) {
        return QStringLiteral("%1:%2:%3,%4")
            .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
            .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    };

    QString text;
    text.reserve(qsizetype(cueCount) * 48);
    qint64 start = 0;
    for (int i = 1; i <= cueCount; ++i) {
        const qint64 end = start + 800 + next() % 4000;
        const QStringList& pool = next() % 2 ? cjk : latin;
        text += QString::number(i) + u'\n' + time(start) + QLatin1String(" --> ") + time(end) + u'\n';
        text += pool.at(next() % pool.size()) + u'\n';
        if (next() % 4 == 0)
            text += pool.at(next() % pool.size()) + u'\n';
        text += u'\n';
        start = end + next() % 500;
    }
    return text.toUtf8();
}

} // namespace SrtBenchInput
