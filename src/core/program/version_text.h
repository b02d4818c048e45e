#pragma once

#include <QString>
#include <QtGlobal>

struct ProgramVersion
{
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// The version recorded in the build (project() in CMakeLists.txt).
ProgramVersion programVersion();
// "Ladeuhr 1.2.3": how the reports name the program that wrote them.
QString programNameAndVersion();
// "Ladeuhr 1.5a (1.5.111)": the version as the about dialog names it, then in full; the line
// --version prints.
QString programVersionLine();

// Version styles: bit 8 (256) shows the revision as a letter, else as a dotted number; the low
// byte frames it: 0 " (V…)", 1 bare, anything else empty.
QString AppVersionText(int style);
QString AppVersionText(int style, const ProgramVersion& version);

// The operating system's version packed as major << 24 | minor << 16 | build (mod 65536).
// On Linux the numbers are the kernel release's first three.
quint32 GetWinVersion();
quint32 packKernelRelease(const QString& release);
QString WinVersionText();
QString WinVersionText(quint32 packedVersion);

// The operating system's own name for texts such as the mail subject: "Linux" or "Windows".
QString operatingSystemName();
