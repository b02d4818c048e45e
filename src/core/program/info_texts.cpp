#include "core/program/info_texts.h"

#include "core/program/program_names.h"
#include "core/program/template_fill.h"
#include "core/program/version_text.h"
#include "core/program/web_addresses.h"

QString infoDialogText()
{
    const QString titleLine = QString::fromLatin1(ProgramName) + AppVersionText(256) +
                              QStringLiteral(" – Praktische Ladezeitkontrolle für Webseiten");
    const QString closingParagraph =
        QStringLiteral("Über Ihre Anregungen und Verbesserungsvorschläge freuen wir uns jederzeit. "
                       "Weitere nützliche Programme und aktuelle Informationen finden Sie auf "
                       "unserer Website ") +
        QString::fromLatin1(MakerHost) + QLatin1Char('.');
    return titleLine + QStringLiteral("\n\n") + closingParagraph;
}

QString updateAddress()
{
    const QString addressTemplate =
        QString::fromLatin1(MakerHost) + QStringLiteral("/?find_update&app=%1&ver=%2&win=%3");
    // Lower case as a whole, host and product name included; nothing is percent-encoded.
    return FillTemplate(addressTemplate,
                        {QString::fromLatin1(ProgramName), AppVersionText(1), WinVersionText()})
        .toLower();
}

QString supportMailLink()
{
    const QString subject = QStringLiteral("Ihre Software ") + QString::fromLatin1(ProgramName) +
                            AppVersionText(256) + QStringLiteral(" unter ") +
                            operatingSystemName() + QLatin1Char(' ') + WinVersionText();
    // Neither lower-cased nor encoded here: the subject reaches the mail program as written.
    return QStringLiteral("mailto:") + QString::fromLatin1(SupportMailAddress) +
           QStringLiteral("?subject=") + subject;
}

bool opensInScreenCorner(const QSize& screenPixels)
{
    // A small screen has no room to centre the dialog; its corner shows all of it.
    return screenPixels.height() <= 480 || screenPixels.width() <= 640;
}
