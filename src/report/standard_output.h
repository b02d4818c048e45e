#pragma once

#include <QByteArrayView>
#include <QString>

// The program's standard output. A reader that went away (a closed pipe) ends the output
// quietly; any other failed write, and a failed close at the end, is an error the caller must
// report: a document cut short must not pass for a whole one.
class StandardOutput
{
public:
    // False when nothing more should be written.
    bool write(QByteArrayView bytes);
    // Flushes and closes standard output. The error number of the first failed write or of the
    // close; 0 when everything arrived or the reader went away.
    int finish();

private:
    int error_ = 0;
};

// Why a write failed, in German ("kein Platz mehr auf dem Datenträger"), for an error number.
QString writeErrorReason(int error);
// "Die Ausgabe konnte nicht vollständig geschrieben werden: ..." for the error number of a failed
// write.
QString outputErrorMessage(int error);
