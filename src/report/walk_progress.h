#pragma once

#include <QByteArray>
#include <QElapsedTimer>

#include <functional>

// The progress line on a terminal during a long walk: entries found so far and the folder in
// hand, rewritten in place. It appears only after a second, so short runs print nothing.
class WalkProgress
{
public:
    using Write = std::function<void(const QByteArray&)>;

    WalkProgress(Write write, bool enabled);

    void update(qsizetype entries, const QByteArray& folder);
    // The same line while the files are read for their compressed size.
    void compressing(qint64 bytesRead, qint64 bytesTotal);
    // Clears the line, so that the messages and the document that follow start clean.
    void finish();

private:
    // Whether a line is due now; notes the moment when it is.
    bool due();
    Write write_;
    bool enabled_;
    bool shown_ = false;
    QElapsedTimer sinceStart_;
    qint64 lastShown_ = 0;
};
