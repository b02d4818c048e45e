#include "report/report_output.h"

#include <QString>
#include <QStringEncoder>

#include <charconv>

namespace {

// A megabyte a write: a report of a million rows is a hundred writes, not thousands.
constexpr qsizetype FlushSize = 1 << 20;

template <typename Number> void appendShortest(std::string& text, Number value)
{
    char digits[64];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, std::size_t(result.ptr - digits));
}

} // namespace

ReportOutput::ReportOutput(Sink sink)
    : sink_(std::move(sink))
{
    buffer_.reserve(FlushSize + FlushSize / 4);
}

ReportOutput::~ReportOutput()
{
    flush();
}

ReportOutput& ReportOutput::operator<<(QByteArrayView bytes)
{
    if (readerGone_)
        return *this;
    buffer_.append(bytes);
    if (buffer_.size() >= FlushSize)
        flush();
    return *this;
}

ReportOutput& ReportOutput::operator<<(const QString& text)
{
    if (readerGone_)
        return *this;
    // Encoded straight into the buffer: a report writes a text for every row, and a converted
    // copy of each was an allocation per row. Stateless, so that every text stands alone as
    // toUtf8() would have it.
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype start = buffer_.size();
    buffer_.resize(start + encoder.requiredSpace(text.size()));
    char* const end = encoder.appendToBuffer(buffer_.data() + start, text);
    buffer_.truncate(end - buffer_.constData());
    if (buffer_.size() >= FlushSize)
        flush();
    return *this;
}

void ReportOutput::flush()
{
    if (!readerGone_ && !buffer_.isEmpty() && !sink_(buffer_))
        readerGone_ = true;
    buffer_.resize(0); // keeps its memory for the next piece, unlike clear()
}

QByteArray numberText(float value)
{
    std::string text;
    appendShortest(text, value);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray numberText(double value)
{
    std::string text;
    appendShortest(text, value);
    return QByteArray(text.data(), qsizetype(text.size()));
}

void appendNumber(std::string& text, float value)
{
    appendShortest(text, value);
}

void appendNumber(std::string& text, double value)
{
    appendShortest(text, value);
}

void appendNumber(std::string& text, qint64 value)
{
    appendShortest(text, value);
}
