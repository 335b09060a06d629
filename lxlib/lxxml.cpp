#include "lxxml.h"

#include "lxnls.h"

#include <QDomDocument>
#include <QXmlStreamReader>

namespace {

struct Fault
{
    QString message;
    int line = 0;
    int column = 0;
};

// Reports the first element nested deeper than the limit. The stream reader keeps only the
// open elements, so this stays linear; a malformed document is left to the DOM parser, whose
// message callers already show.
bool tooDeep(const QByteArray &bytes, Fault &fault)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > LxXml::MaxDepth) {
                fault.message = LxTr("элементы вложены глубже %1 уровней").arg(LxXml::MaxDepth);
                fault.line = int(reader.lineNumber());
                fault.column = int(reader.columnNumber());
                return true;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace

bool LxXml::setContent(
        QDomDocument &document, const QByteArray &bytes, QString *message, int *line, int *column)
{
    Fault fault;
    bool refused = false;
    if (bytes.size() > MaxSize) {
        fault.message = LxTr("документ больше %1 МБ").arg(MaxSize / (1024 * 1024));
        refused = true;
    } else {
        refused = tooDeep(bytes, fault);
    }
    if (refused) {
        if (message)
            *message = fault.message;
        if (line)
            *line = fault.line;
        if (column)
            *column = fault.column;
        return false;
    }
    return document.setContent(bytes, false, message, line, column);
}
