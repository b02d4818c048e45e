/*
 * Writes real, reproducible text files for timing compression. A fixed-seed generator picks each
 * file's size from six fixed sizes and fills the file with random markup pieces and numbers. Files
 * are written until the caller's running byte total reaches the target. Files go into folders of
 * fifty, and each path written is appended to the caller's TextTree.
 */
#include "text_tree.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <array>

namespace {

// Pieces of markup, style and script with German words, joined at random with numbers and
// names in between: repetitive as web text is, never a run of one byte.
constexpr std::array<const char*, 24> Pieces{"<div class=\"",
                                             "\">",
                                             "</div>\n",
                                             "<a href=\"/seite/",
                                             "\">Weiter</a>",
                                             "function ",
                                             "(e) {\n  ",
                                             "return ",
                                             ";\n}\n",
                                             "const ",
                                             " = document.query(",
                                             "');\n",
                                             ".karte { margin: ",
                                             "px; color: #",
                                             "; }\n",
                                             "Ladezeit",
                                             "Übertragung",
                                             "Verbindung ",
                                             "die Seite lädt ",
                                             "schnell",
                                             "<p>",
                                             "</p>\n",
                                             "<img src=\"bild-",
                                             ".png\" alt=\"\">"};
constexpr std::array<const char*, 3> Extensions{"html", "css", "js"};
// From ten kilobytes to a megabyte and a half, most of them small, as on a real site.
constexpr std::array<qint64, 6> Sizes{10'000, 40'000, 90'000, 250'000, 700'000, 1'500'000};

QByteArray text(QRandomGenerator& random, qint64 size)
{
    QByteArray out;
    out.reserve(size + 64);
    // Appends a piece and a base-36 number below 100000 until the size is reached, then truncates,
    // so the result is exactly size bytes. The reserve leaves room for the last pair's overshoot.
    while (out.size() < size) {
        out += Pieces[random.bounded(int(Pieces.size()))];
        out += QByteArray::number(random.bounded(100000), 36);
    }
    out.truncate(size);
    return out;
}

} // namespace

std::optional<QString> createTextTree(const QString& root, qint64 bytes, TextTree& tree)
{
    QRandomGenerator random(17);
    // The loop tests tree.bytes, which the caller may pass in non-zero. It stops only once the
    // total reaches the target, so the last file may go past it by nearly its whole size. When
    // tree.bytes starts at zero, a target of zero or less writes nothing.
    for (int index = 0; tree.bytes < bytes; ++index) {
        // index / 50 puts files 0 to 49 in teil0, 50 to 99 in teil1, and so on; mkpath also
        // succeeds when the folder already exists.
        const QString folder = root + QStringLiteral("/teil%1").arg(index / 50);
        if (!QDir().mkpath(folder))
            return QStringLiteral("cannot create %1").arg(folder);
        const QString path =
            folder +
            QStringLiteral("/datei%1.%2").arg(index).arg(QLatin1String(Extensions[index % 3]));
        QFile file(path);
        const QByteArray content = text(random, Sizes[random.bounded(int(Sizes.size()))]);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QStringLiteral("cannot write %1").arg(path);
        tree.files.append(path);
        tree.bytes += content.size();
    }
    return std::nullopt;
}
