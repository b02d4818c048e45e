#include "core/program/version_text.h"

#include "core/format/rounding.h"
#include "core/program/program_names.h"

#include <QOperatingSystemVersion>
#include <QStringList>
#include <QSysInfo>

ProgramVersion programVersion()
{
    return {LADEUHR_VERSION_MAJOR, LADEUHR_VERSION_MINOR, LADEUHR_VERSION_REVISION};
}

QString programNameAndVersion()
{
    const ProgramVersion version = programVersion();
    return QStringLiteral("%1 %2.%3.%4")
        .arg(QLatin1String(ProgramName))
        .arg(version.major)
        .arg(version.minor)
        .arg(version.revision);
}

QString programVersionLine()
{
    constexpr int LetterBare = 257;
    constexpr int DottedBare = 1;
    return QStringLiteral("%1 %2 (%3)")
        .arg(QLatin1String(ProgramName), AppVersionText(LetterBare), AppVersionText(DottedBare));
}

QString AppVersionText(int style)
{
    return AppVersionText(style, programVersion());
}

QString AppVersionText(int style, const ProgramVersion& version)
{
    constexpr int RevisionAsLetter = 256;

    QString revisionPart;
    if (style & RevisionAsLetter) {
        // Rounded, not cut off: revision 150 is already "b" and 250 still is (halves go to the
        // even neighbour). Below 100 there is no letter at all.
        if (version.revision >= 100) {
            const double letter = roundHalfEven(version.revision / 100.0 + 96);
            revisionPart = QChar(static_cast<char16_t>(letter));
        }
    } else {
        revisionPart = QLatin1Char('.') + QString::number(version.revision);
    }

    const QString core = QString::number(version.major) + QLatin1Char('.') +
                         QString::number(version.minor) + revisionPart;
    switch (style & 0xFF) {
    case 0:
        return QStringLiteral(" (V") + core + QLatin1Char(')');
    case 1:
        return core;
    default:
        return {};
    }
}

namespace {

quint32 packVersion(quint32 major, quint32 minor, quint32 build)
{
    return (major % 256) << 24 | (minor % 256) << 16 | (build % 65536);
}

// The number at the start of `part`, kept modulo 65536 while it is read so that no release
// text, however long its digits run, can overflow; 65536 is a multiple of 256, so the major
// and minor numbers come out right too.
quint32 releaseNumber(const QString& part)
{
    quint32 value = 0;
    for (const QChar character : part) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            break;
        value = (value * 10 + static_cast<quint32>(character.unicode() - '0')) % 65536;
    }
    return value;
}

} // namespace

quint32 packKernelRelease(const QString& release)
{
    // "6.1.0-28-amd64" gives 6, 1 and 0: the distribution's suffix hangs on the third number.
    const QStringList parts = release.split(QLatin1Char('.'));
    quint32 numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        numbers[i] = releaseNumber(parts.at(i));
    return packVersion(numbers[0], numbers[1], numbers[2]);
}

quint32 GetWinVersion()
{
#ifdef Q_OS_WIN
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    return packVersion(static_cast<quint32>(qMax(0, current.majorVersion())),
                       static_cast<quint32>(qMax(0, current.minorVersion())),
                       static_cast<quint32>(qMax(0, current.microVersion())));
#else
    // Elsewhere the kernel release stands for the system's version; it never belongs to the
    // old Windows family whose build number carried the whole version.
    return packKernelRelease(QSysInfo::kernelVersion());
#endif
}

QString WinVersionText()
{
    return WinVersionText(GetWinVersion());
}

QString WinVersionText(quint32 packedVersion)
{
    return QString::number(packedVersion >> 24 & 0xFF) + QLatin1Char('.') +
           QString::number(packedVersion >> 16 & 0xFF) + QLatin1Char('.') +
           QString::number(packedVersion & 0xFFFF);
}

QString operatingSystemName()
{
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("linux"))
        return QStringLiteral("Linux");
    if (kernel == QLatin1String("winnt"))
        return QStringLiteral("Windows");
    if (kernel == QLatin1String("darwin"))
        return QStringLiteral("macOS");
    if (kernel.isEmpty())
        return kernel;
    return kernel.at(0).toUpper() + kernel.mid(1);
}
