#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <string>

// Where a report's document goes, in large pieces. Once the reader has gone (a closed pipe),
// everything further is dropped, so the run ends quietly instead of failing on each line.
class ReportOutput
{
public:
    // Returns false when the bytes could not be written and nothing more should be.
    using Sink = std::function<bool(QByteArrayView)>;

    explicit ReportOutput(Sink sink);
    ~ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    ReportOutput& operator<<(QByteArrayView bytes);
    ReportOutput& operator<<(const QByteArray& bytes) { return *this << QByteArrayView(bytes); }
    ReportOutput& operator<<(const QString& text);
    void flush();

private:
    Sink sink_;
    QByteArray buffer_;
    bool readerGone_ = false;
};

// The shortest decimal text that reads back as the same number, with a decimal point.
QByteArray numberText(float value);
QByteArray numberText(double value);
// The same, and a whole number's digits, appended.
void appendNumber(std::string& text, float value);
void appendNumber(std::string& text, double value);
void appendNumber(std::string& text, qint64 value);
