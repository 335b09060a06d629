#pragma once

#include "velmrtf_global.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QTextDocument;

namespace rtf {

// Several RTF texts as one document, each appended at the end of the previous one and
// beginning a paragraph of its own: the sections of an order make the order's text.
class VELMRTF_EXPORT Join
{
public:
    // Replaces the document's content. A text that is not RTF stops the join with an error
    // naming its place in the list; the document then holds the texts before it.
    bool join(const QList<QByteArray> &texts, QTextDocument *document);
    // The joined text as RTF again.
    QByteArray joinToRtf(const QList<QByteArray> &texts);

    QString errorString() const { return m_error; }

private:
    QString m_error;
};

} // namespace rtf
