#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// A file of --output, written whole or not at all: the document goes into a new file in the
// same folder, which takes the name's place only once all of it is there. Nothing but the
// named entry changes: a link of that name is replaced, not followed, and a folder, FIFO or
// device there is refused before anything is written.
class ReportFile
{
public:
    explicit ReportFile(QByteArray path);
    // Takes the new file away again unless it was committed.
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // German, naming the file, when it cannot be started.
    std::optional<QString> open();
    // False once a write has failed; commit() then says why.
    bool write(QByteArrayView bytes);
    std::optional<QString> commit();

private:
    QString failure(int error) const;

    QByteArray path_;
    QByteArray temporary_;
    int descriptor_ = -1;
    int error_ = 0;
    // Where there is no POSIX: the document, handed to QSaveFile whole on commit.
    QByteArray document_;
};
