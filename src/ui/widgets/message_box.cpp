#include "ui/widgets/message_box.h"

#include "core/program/program_names.h"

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
    QMessageBox box(icon, QLatin1String(ProgramName), QString(), QMessageBox::Ok, parent);
    // Set before the text: a name such as "<img src=…>" must never be taken for markup, which
    // would make the box load whatever file the name points at.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (currentAnswerer()) {
        currentAnswerer()(box);
        return;
    }
    box.exec();
}
