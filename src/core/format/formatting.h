#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <string>

// The size text of `value` bytes in powers of 1024 ("97,7 KB", "1024 KB", "0 Byte"), with at most
// (or, with fixedDecimals, exactly) `decimals` digits after the German decimal comma.
QString FormatBytes(double value, int decimals, bool fixedDecimals);
// The same, appended as bytes (the texts are plain ASCII) for a report of many rows.
void appendFormatBytes(std::string& text, double value, int decimals, bool fixedDecimals);

// The size text of the report's own sentences: powers of 1024 by their names, one decimal at
// most ("97,7 KiB", "1,5 MiB", "1 Byte", "512 Bytes"). The window keeps "KB" (FormatBytes).
QString binarySize(double value);
void appendBinarySize(std::string& text, double value);

// Seconds as hours:minutes:seconds with unpadded, unlimited hours ("0:00:21", "100:00:00").
QString FormatDauer(double seconds);
void appendFormatDauer(std::string& text, double seconds);

// Upper-case hexadecimal digits of `value`, padded with zeros to `width` characters, so that
// text order equals number order for keys of the same width.
QString ZeroPadHex(qint64 value, int width);

// A number as the window writes one: German decimal comma, no thousands separator, up to 15
// significant digits ("2,5", "1536000").
QString germanNumber(double value);
// The shortest digits that read back as the value, never with an exponent ("1677721,6").
QString germanExactNumber(double value);
// `decimals` digits after the comma ("570,0"); with `trimZeros`, without the zeros at the end
// and a comma left alone ("120,5", "100").
QString germanFixed(double value, int decimals, bool trimZeros = false);

QString ChooseText(const QString& whenTrue, int flag, const QString& whenFalse);
