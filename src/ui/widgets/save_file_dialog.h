#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

// Where the program asks for a file name to save to: a German file dialog. Tests install an
// answerer that gets the prepared dialog instead of the user and returns the chosen path (empty
// for "Abbrechen"), without waiting.
using SaveFileAnswerer = std::function<QString(QFileDialog& dialog)>;
void setSaveFileAnswerer(SaveFileAnswerer answerer);

// The chosen path, or an empty text when the user cancelled.
QString askSaveFileName(QWidget* parent, const QString& title, const QString& nameFilter,
                        const QString& suggestedPath);
