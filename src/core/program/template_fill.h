#pragma once

#include <QString>
#include <QStringList>

// Replaces "%1" … "%10" by values 1 … 10 (missing values count as empty), one pass per number.
QString ReplacePlaceholders(const QString& templateText, const QStringList& values);

// Decodes the backslash escapes \t \n \l \h (any case) and drops the backslash before others.
QString DecodeEscapes(const QString& text);

QString FillTemplate(const QString& templateText, const QStringList& values);
