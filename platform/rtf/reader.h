#pragma once

#include "velmrtf_global.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextCursor;
class QTextDocument;

namespace rtf {

// Reads RTF as word processors write it into a QTextDocument. A text that does not begin as RTF
// is refused with an error; one that is cut short, has unbalanced braces, absurd numbers or
// groups nested too deep is read as far as it goes, with a warning for each such fault.
class VELMRTF_EXPORT Reader
{
public:
    // Groups nested deeper than this are skipped whole.
    static constexpr int MaxDepth = 500;

    // Replaces the content of the document.
    bool read(const QByteArray &rtf, QTextDocument *document);
    // Inserts at the cursor (replacing its selection) as one undo step; the cursor ends after
    // the inserted text. The first paragraph joins the cursor's paragraph.
    bool insert(const QByteArray &rtf, QTextCursor &cursor);
    // Reads a file; errors name the file.
    bool readFile(const QString &fileName, QTextDocument *document);

    QString errorString() const { return m_error; }
    QStringList warnings() const { return m_warnings; }

    // Whether the bytes look like RTF (after leading white space, "{\rtf").
    static bool isRtf(const QByteArray &data);

private:
    QString m_error;
    QStringList m_warnings;
};

} // namespace rtf
