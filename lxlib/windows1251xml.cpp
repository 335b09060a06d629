/*
 * Writes a QDomDocument as windows-1251 XML through its own Writer and reads such files back.
 * Every text and attribute value goes through escape, so each character the code page lacks
 * becomes a numeric reference and only encodable text reaches the encoder. Writer walks the tree
 * recursively into one string, m_out. It indents only elements whose children are all markup, so
 * text content keeps its exact whitespace. codePage is built once on first use by decoding each of
 * the 256 bytes. load limits the size before parsing, and save writes atomically through
 * QSaveFile.
 */
#include "windows1251xml.h"

#include "lxerror.h"
#include "lxnls.h"
#include "lxxml.h"

#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const char kEncoding[] = "windows-1251";

// Unicode characters that have a windows-1251 byte; built from the code page itself.
const QHash<char32_t, char> &codePage()
{
    // A static local is initialised once, on the first call, even when several threads call at the
    // same time.
    static const QHash<char32_t, char> table = [] {
        QHash<char32_t, char> result;
        QStringDecoder decoder(kEncoding);
        for (int byte = 0; byte < 256; ++byte) {
            // Each byte is decoded alone; a byte that gives anything other than exactly one
            // character is left out of the table.
            const QString text = decoder.decode(QByteArray(1, char(byte)));
            // 0x98 is unassigned; decoders map it to a C1 control character.
            if (text.size() == 1 && byte != 0x98)
                result.insert(text.at(0).unicode(), char(byte));
        }
        return result;
    }();
    return table;
}

// The Char production of XML 1.0: tab, line feed, carriage return, and the code points above them
// except surrogates, FFFE and FFFF.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
           || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

QString characterReference(char32_t c)
{
    // Decimal form: U+4E2D becomes "&#20013;".
    return QStringLiteral("&#%1;").arg(uint(c));
}

// Comments and processing instructions cannot hold references: foreign characters become "?".
QString encodableOnly(const QString &text)
{
    QString result;
    // toUcs4 joins surrogate pairs, so a character outside the BMP is tested and replaced as one
    // unit, for example "中" becomes "?".
    for (char32_t c : text.toUcs4())
        result += Windows1251Xml::isEncodable(c) ? QString::fromUcs4(&c, 1) : QStringLiteral("?");
    return result;
}

class Writer
{
public:
    QString write(const QDomDocument &document)
    {
        // The declaration names the same encoding that toBytes uses, so a reader decodes the bytes
        // the way they were encoded.
        m_out = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n")
                        .arg(QLatin1String(kEncoding));
        for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling())
            writeNode(node, 0, true);
        return m_out;
    }

private:
    void writeNode(const QDomNode &node, int depth, bool pretty)
    {
        switch (node.nodeType()) {
        case QDomNode::ElementNode:
            writeElement(node.toElement(), depth, pretty);
            return;
        case QDomNode::TextNode:
            m_out += Windows1251Xml::escape(node.nodeValue());
            return;
        case QDomNode::CDATASectionNode:
            writeCData(node.nodeValue());
            return;
        case QDomNode::EntityReferenceNode:
            // Entity references are written by name and left unresolved.
            m_out += QLatin1Char('&') + node.nodeName() + QLatin1Char(';');
            return;
        case QDomNode::CommentNode:
            writeLine(QStringLiteral("<!--%1-->").arg(encodableOnly(node.nodeValue())),
                      depth,
                      pretty);
            return;
        case QDomNode::ProcessingInstructionNode:
            // The declaration is always written afresh at the top.
            if (node.nodeName() != QLatin1String("xml"))
                writeLine(QStringLiteral("<?%1 %2?>")
                                  .arg(node.nodeName(), encodableOnly(node.nodeValue())),
                          depth,
                          pretty);
            return;
        case QDomNode::DocumentTypeNode:
            writeDocumentType(node.toDocumentType());
            return;
        default:
            return;
        }
    }

    void writeLine(const QString &text, int depth, bool pretty)
    {
        if (pretty)
            m_out += QString(depth, QLatin1Char(' '));
        m_out += text;
        if (pretty)
            m_out += QLatin1Char('\n');
    }

    static bool hasOnlyMarkupChildren(const QDomElement &element)
    {
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
            // Text, CDATA and entity references are content whose whitespace matters; comments and
            // processing instructions do not count.
            if (child.isText() || child.isCDATASection() || child.isEntityReference())
                return false;
        }
        return true;
    }

    void writeElement(const QDomElement &element, int depth, bool pretty)
    {
        if (pretty)
            m_out += QString(depth, QLatin1Char(' '));
        m_out += QLatin1Char('<') + element.tagName();
        const QDomNamedNodeMap attributes = element.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomNode attribute = attributes.item(i);
            m_out += QStringLiteral(" %1=\"%2\"")
                             .arg(attribute.nodeName(),
                                  Windows1251Xml::escape(attribute.nodeValue(), true));
        }
        // An element without children is written self-closing, for example <a/>.
        if (!element.hasChildNodes()) {
            m_out += QStringLiteral("/>");
        } else {
            // Text content is written exactly as it is; only element-only content is indented.
            const bool prettyChildren = pretty && hasOnlyMarkupChildren(element);
            m_out += QLatin1Char('>');
            if (prettyChildren)
                m_out += QLatin1Char('\n');
            for (QDomNode child = element.firstChild(); !child.isNull();
                 child = child.nextSibling())
                writeNode(child, depth + 1, prettyChildren);
            if (prettyChildren)
                m_out += QString(depth, QLatin1Char(' '));
            m_out += QStringLiteral("</") + element.tagName() + QLatin1Char('>');
        }
        // The line break after an element depends on the parent's mode, so no newline is added
        // inside mixed content.
        if (pretty)
            m_out += QLatin1Char('\n');
    }

    void writeCData(const QString &data)
    {
        // CDATA cannot hold references, so it is kept only when every character is encodable. It
        // also must not contain "]]>", which would end the section, or a carriage return, which a
        // parser would normalise away. Otherwise the text is escaped: "a]]>b" becomes "a]]&gt;b",
        // which reads back as the same characters.
        const bool plain = data == encodableOnly(data) && !data.contains(QStringLiteral("]]>"))
                           && !data.contains(QLatin1Char('\r'));
        if (plain)
            m_out += QStringLiteral("<![CDATA[%1]]>").arg(data);
        else
            m_out += Windows1251Xml::escape(data);
    }

    void writeDocumentType(const QDomDocumentType &type)
    {
        QString text = QStringLiteral("<!DOCTYPE ") + type.name();
        if (!type.publicId().isEmpty())
            text += QStringLiteral(" PUBLIC \"%1\" \"%2\"").arg(type.publicId(), type.systemId());
        else if (!type.systemId().isEmpty())
            text += QStringLiteral(" SYSTEM \"%1\"").arg(type.systemId());
        if (!type.internalSubset().isEmpty())
            text += QStringLiteral(" [%1]").arg(type.internalSubset());
        m_out += text + QStringLiteral(">\n");
    }

    QString m_out;
};

} // namespace

bool Windows1251Xml::isEncodable(char32_t character)
{
    return codePage().contains(character);
}

QString Windows1251Xml::escape(const QString &text, bool attribute)
{
    QString result;
    // Reserves at least the input's length, since each character gives one or more.
    result.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        switch (c) {
        case '&':
            result += QStringLiteral("&amp;");
            continue;
        case '<':
            result += QStringLiteral("&lt;");
            continue;
        case '>':
            result += QStringLiteral("&gt;");
            continue;
        case '\r':
            // A literal carriage return would be normalised to a line feed on reading; the
            // reference keeps it.
            result += QStringLiteral("&#13;");
            continue;
        default:
            break;
        }
        // Inside an attribute, a literal tab or newline would be turned into a space by
        // attribute-value normalisation, so they become "&#9;" and "&#10;". A quote would end the
        // value.
        if (attribute && (c == '"' || c == '\t' || c == '\n')) {
            result += c == '"' ? QStringLiteral("&quot;") : characterReference(c);
            continue;
        }
        // Characters XML 1.0 cannot hold at all (most control characters) are dropped.
        if (!isXmlChar(c))
            continue;
        // Encodable characters are kept as they are; the rest become references.
        if (isEncodable(c))
            result += QString::fromUcs4(&c, 1);
        else
            result += characterReference(c);
    }
    return result;
}

QByteArray Windows1251Xml::toBytes(const QDomDocument &document)
{
    const QString text = Writer().write(document);
    QStringEncoder encoder(kEncoding);
    // The text comes from Writer, whose values have passed through escape or encodableOnly.
    return encoder.encode(text);
}

void Windows1251Xml::parse(QDomDocument &document,
                           const QByteArray &bytes,
                           const QString &sourceName)
{
    QString message;
    int line = 0;
    int column = 0;
    QDomDocument parsed;
    // Parses into a separate document, so the caller's document is replaced only when parsing
    // succeeds and stays untouched on error.
    if (!LxXml::setContent(parsed, bytes, &message, &line, &column)) {
        throw LxError(LxTr("Ошибка в XML-файле %1 (строка %2, позиция %3): %4")
                              .arg(sourceName)
                              .arg(line)
                              .arg(column)
                              .arg(message));
    }
    document = parsed;
}

void Windows1251Xml::load(QDomDocument &document, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(LxTr("Не удалось открыть файл %1: %2").arg(fileName, file.errorString()));
    // The reported size is checked before reading, so an oversized regular file is never loaded
    // into memory.
    const bool tooBig = file.size() > LxXml::MaxSize;
    QByteArray bytes;
    if (file.isSequential())
        bytes = file.read(LxXml::MaxSize + 1); // a device such as /dev/zero has no size
    else if (!tooBig)
        bytes = file.readAll();
    // A sequential device is read to MaxSize + 1 bytes, so exceeding the limit shows as a size
    // above MaxSize.
    if (tooBig || bytes.size() > LxXml::MaxSize)
        throw LxError(LxTr("Файл %1 слишком большой: больше %2 МБ")
                              .arg(fileName)
                              .arg(LxXml::MaxSize / (1024 * 1024)));
    // A read error is checked after the size check, so a failed read is not passed to the parser
    // as if it were content.
    if (file.error() != QFileDevice::NoError)
        throw LxError(LxTr("Не удалось прочитать файл %1: %2").arg(fileName, file.errorString()));
    parse(document, bytes, fileName);
}

void Windows1251Xml::save(const QDomDocument &document, const QString &fileName)
{
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(fileName);
    // The document is encoded before the file is opened, so an exception thrown while encoding
    // leaves no temporary file behind.
    const QByteArray bytes = toBytes(document);
    // A short write is treated as a failure as well, not only an error from open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw LxError(LxTr("Не удалось записать файл %1: %2").arg(fileName, file.errorString()));
}
