#include "file_tree_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

QByteArray bytes(const QString& path)
{
    return QFile::encodeName(path);
}

Paths sorted(Paths paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

void makeTree(const QString& root, const QStringList& names, qint64 size)
{
    for (const QString& name : names) {
        const QString path = root + QLatin1Char('/') + name;
        if (name.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        QVERIFY(file.resize(size));
    }
}

QString makeSmallSite(const QString& parent)
{
    const QString root = parent + QStringLiteral("/W");
    makeTree(root, {QStringLiteral("a.htm"), QStringLiteral("S1/d.gif"), QStringLiteral("b.gif"),
                    QStringLiteral("S2/c.gif")});
    return root;
}

void makeLink(const QString& target, const QString& link)
{
    QVERIFY2(QFile::link(target, link), qPrintable(link));
}

QString makeFile(const QString& path, qint64 size, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size))
        qFatal("cannot create %s", qPrintable(path));
    if (modified.isValid())
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    file.close();
    return path;
}

QString makeSiteWithLinkLoops(const QString& parent)
{
    const QString root = parent + QStringLiteral("/W");
    makeTree(root, {QStringLiteral("a.htm"), QStringLiteral("S/b.htm")});
    makeLink(root, root + QStringLiteral("/S/up"));
    makeLink(root + QStringLiteral("/S"), root + QStringLiteral("/L"));
    makeLink(root + QStringLiteral("/self"), root + QStringLiteral("/self"));
    return root;
}

QByteArray variedText(qsizetype size, quint32 seed)
{
    static const char* const words[] = {
        "<div class=\"karte\">", "</div>",   "laden",       "function", "return", "Seite",
        "{ color: #3a7; }",      "var x = ", "Übertragung", "\n",       "  ",     "0123456789",
        "href=\"/a/b\""};
    QRandomGenerator random(seed);
    QByteArray text;
    text.reserve(size);
    while (text.size() < size) {
        text += words[random.bounded(int(std::size(words)))];
        text += char('a' + random.bounded(26));
    }
    text.truncate(size);
    return text;
}

QString writeTextFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
