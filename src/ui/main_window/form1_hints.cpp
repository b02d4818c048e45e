// The hint panel of the status bar and the switchable tooltips.

#include "ui/main_window/form1.h"

#include "ui/main_window/liste_view.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// Every hint in the status bar's right-hand panel is written through here, replacing whatever hint
// stood there before.
void Form1::UserInfo(const QString& text)
{
    statusHint_->setText(text);
}

void Form1::UserInfoLeereListe()
{
    UserInfo(QStringLiteral("Ziehen Sie die zu prüfenden Dateien in die obige Liste ..."));
}

// Any nonzero mode sets the texts below; zero gives each control an empty tooltip, which switches
// its tip off.
void Form1::LoadToolTips(int mode)
{
    // Every pointer is dereferenced below, so this may run only after the controls have been
    // built.
    const std::pair<QWidget*, const char*> tips[] = {
        {liste_, "Ziehen Sie die Namen der zu prüfenden Dateien in diese Liste"},
        {btn_[0], "Löscht alle Dateinamen aus der obenstehenden Liste"},
        {btn_[1], "Markiert alle Dateien in der Liste als ausgewählt"},
        {btn_[2], "Löscht alle Dateimarkierungen"},
        {btn_[3], "Kehrt die aktuelle Dateiauswahl um"},
        {btn_[4], "Löscht alle markierten Dateinamen aus der obenstehenden Liste"},
        {btn_[8], "Startet die Bearbeitung aller markierten Dateien in der Liste"},
        {btn_[9], "Beendet das Programm"},
        {btn_[5], "Gibt Zusatzinfos über das Programm"},
        {btn_[10], "Startet die Online-Hilfe"},
        {progress_, "Zeigt den aktuellen Verarbeitungsstand an"},
        {statusStatistic_, "Kleine Statistik über die Dateien in der Liste"},
        {statusHint_, "Programmstatus und Hinweise für den Anwender"},
    };
    // The texts hold umlauts, so they are read as UTF-8, not Latin-1.
    for (const auto& [control, text] : tips)
        control->setToolTip(mode != 0 ? QString::fromUtf8(text) : QString());
}

void Form1::ToolTipCheck_Click()
{
    // Ticked gives mode 1 and shows the tips; unticked gives 0 and clears them.
    LoadToolTips(toolTipCheck_->isChecked() ? 1 : 0);
}
