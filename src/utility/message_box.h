#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every message of the program goes through here: a modal QMessageBox titled "Ladeuhr" with an
// OK button. Tests install an answerer that records the message instead of waiting for a click.
using MessageBoxAnswerer =
    std::function<void(QWidget* parent, const QString& text, QMessageBox::Icon icon)>;
void setMessageBoxAnswerer(MessageBoxAnswerer answerer);

void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon);
