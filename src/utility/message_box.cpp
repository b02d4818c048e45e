/*
 * Sends every message either to an installed answerer, which gets the parent, text and icon, or to
 * a modal box titled "Ladeuhr" that has an OK button.
 */
#include "utility/message_box.h"

#include <utility>

namespace {

MessageBoxAnswerer& currentAnswerer()
{
    static MessageBoxAnswerer answerer;
    return answerer;
}

} // namespace

void setMessageBoxAnswerer(MessageBoxAnswerer answerer)
{
    currentAnswerer() = std::move(answerer);
}

void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon)
{
    // While an answerer is set, no box is created at all.
    if (currentAnswerer()) {
        currentAnswerer()(parent, text, icon);
        return;
    }
    QMessageBox box(icon, QStringLiteral("Ladeuhr"), text, QMessageBox::Ok, parent);
    box.exec();
}
