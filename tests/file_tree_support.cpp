#include "file_tree_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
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

bool passesUnprivileged(const QString& testFunction, QByteArray& output)
{
    // A home and temporary folder the unprivileged run may write; the settings go there too.
    QTemporaryDir home;
    if (!home.isValid() ||
        !QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther)) {
        output = "no temporary folder for the unprivileged run";
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                   QStringLiteral("--clear-groups"),
                   QFile::symLinkTarget(QStringLiteral("/proc/self/exe")), testFunction});
    const bool finished = process.waitForFinished(120000);
    output = process.readAll();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
