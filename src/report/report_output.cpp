#include "report/report_output.h"

#include <QString>

#include <charconv>

namespace {

constexpr qsizetype FlushSize = 1 << 16;

template <typename Number> QByteArray shortestText(Number value)
{
    char digits[64];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    return QByteArray(digits, result.ptr - digits);
}

} // namespace

ReportOutput::ReportOutput(Sink sink)
    : sink_(std::move(sink))
{
    buffer_.reserve(FlushSize * 2);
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
    return *this << QByteArrayView(text.toUtf8());
}

void ReportOutput::flush()
{
    if (!readerGone_ && !buffer_.isEmpty() && !sink_(buffer_))
        readerGone_ = true;
    buffer_.clear();
}

QByteArray numberText(float value)
{
    return shortestText(value);
}

QByteArray numberText(double value)
{
    return shortestText(value);
}
