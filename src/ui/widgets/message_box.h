#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every message of the program goes through here: a modal QMessageBox titled "Ladeuhr" with an
// OK button. Its text often carries a file name, so it is always plain text. Tests install an
// answerer that gets the finished box instead of the user, and answers it without waiting.
using MessageBoxAnswerer = std::function<void(QMessageBox& box)>;
void setMessageBoxAnswerer(MessageBoxAnswerer answerer);

void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon);
