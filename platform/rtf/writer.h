#pragma once

#include "velmrtf_global.h"

#include <QByteArray>
#include <QString>

class QTextCursor;
class QTextDocument;
class QTextDocumentFragment;

namespace rtf {

// Writes a QTextDocument as RTF in 7-bit ASCII: characters of windows-1251 as \'xx, the others
// as \uN, so the text is safe in a WIN1251 text blob. Protected characters carry \protect.
class VELMRTF_EXPORT Writer
{
public:
    QByteArray write(const QTextDocument *document);
    // The cursor's selection, as a clipboard would carry it.
    QByteArray write(const QTextCursor &selection);
    QByteArray write(const QTextDocumentFragment &fragment);
    // Writes through a temporary file, so a failed save leaves the old file as it was.
    bool writeFile(const QString &fileName, const QTextDocument *document);

    QString errorString() const { return m_error; }

private:
    QString m_error;
};

} // namespace rtf
