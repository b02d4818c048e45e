#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Pages, style sheets and scripts of made-up but varied text, for timing compression: real
// bytes on disk, unlike the sparse files of the synthetic tree, and text that compresses like
// text rather than like zeros.
struct TextTree
{
    QStringList files; // in the order they were written
    qint64 bytes = 0;
};

// Writes at least `bytes` of text in files of mixed sizes below `root`; an error text on failure.
std::optional<QString> createTextTree(const QString& root, qint64 bytes, TextTree& tree);
