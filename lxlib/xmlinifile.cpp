/*
 * Implements the ini-style settings store over a QDomDocument: each read and write turns a section
 * path into nested elements below the root through GetElement, then finds the key child through
 * keyElement, creating missing levels only when writing. The typed Read/Write pairs all go through
 * ReadString and WriteString and convert text formats. m_modified is set whenever a node is
 * created, filled or removed; loading and saving are left to Windows1251Xml. A process-wide
 * settings document is held in a function-local static.
 */
#include "xmlinifile.h"

#include "lxerror.h"
#include "lxnls.h"
#include "windows1251xml.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const char kRootName[] = "Props";
const char kDateFormat[] = "dd.MM.yyyy";
const char kDateTimeFormat[] = "dd.MM.yyyy hh:mm:ss";

// QDom matches the tag name exactly, so section and key lookups are case-sensitive.
QDomElement firstChildNamed(const QDomElement &parent, const QString &name)
{
    return parent.firstChildElement(name);
}

void checkName(const QString &name)
{
    if (!TXMLIniFile::IsXmlName(name))
        throw LxError(LxTr("Недопустимое имя XML-элемента: \"%1\"").arg(name));
}

// withKey lets the section-only callers skip the key; when it is set, an empty key fails IsXmlName
// and throws.
void checkNames(const QStringList &parts, const QString &key = QString(), bool withKey = false)
{
    for (const QString &part : parts)
        checkName(part);
    if (withKey)
        checkName(key);
}

// The text is trimmed and then read by prefix: "$1F" and "0x1F" both give 31, while "1F" without a
// prefix fails; toInt also fails on overflow, so callers fall back to their default.
bool parseInteger(QString text, int &value)
{
    text = text.trimmed();
    bool ok = false;
    if (text.startsWith(QLatin1Char('$')))
        value = text.mid(1).toInt(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok;
}

} // namespace

TXMLIniFile::TXMLIniFile(const QString &fileName, bool)
    : m_fileName(fileName)
{
    // The declaration and root are built first, so an empty name or a file that does not exist yet
    // still leaves a document with the usual root to write into.
    m_document.appendChild(m_document.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"windows-1251\"")));
    m_document.appendChild(m_document.createElement(QString::fromLatin1(kRootName)));
    if (!fileName.isEmpty() && QFileInfo::exists(fileName))
        Windows1251Xml::load(m_document, fileName);
}

// A QDomDocument copy refers to the same nodes, so writes here show up in the caller's document;
// m_fileName stays empty, so UpdateFile does nothing.
TXMLIniFile::TXMLIniFile(const QDomDocument &document)
    : m_document(document)
{}

QStringList TXMLIniFile::SectionParts(const QString &section)
{
    // Built once per process. For example, "Forms\\Main.Grid" gives Forms, Main and Grid, "a//b"
    // gives a and b, and an empty path gives no parts, which means the root.
    static const QRegularExpression separators(QStringLiteral("[\\\\/.]"));
    return section.split(separators, Qt::SkipEmptyParts);
}

bool TXMLIniFile::IsXmlName(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name.at(0);
    // QChar::isLetter accepts any Unicode letter, so Cyrillic names pass; a leading digit or "-"
    // fails.
    if (!first.isLetter() && first != QLatin1Char('_'))
        return false;
    for (const QChar c : name) {
        const bool allowed = c.isLetter() || c.isDigit() || c == QLatin1Char('-')
                             || c == QLatin1Char('.') || c == QLatin1Char(':')
                             || c == QLatin1Char('_');
        if (!allowed)
            return false;
    }
    return true;
}

QDomElement TXMLIniFile::rootElement(bool create)
{
    QDomElement root = m_document.documentElement();
    // A caller's empty document gets the usual root when something is written into it.
    if (root.isNull() && create) {
        root = m_document.createElement(QString::fromLatin1(kRootName));
        m_document.appendChild(root);
        m_modified = true;
    }
    return root;
}

QDomElement TXMLIniFile::GetElement(const QString &section, bool create)
{
    const QStringList parts = SectionParts(section);
    // Names are checked before the root or any level is created, so an invalid path throws with
    // the document untouched.
    checkNames(parts);
    QDomElement element = rootElement(create);
    for (const QString &part : parts) {
        // Only reachable with create false: the walk stops at the first missing level and returns
        // the null element.
        if (element.isNull())
            return element;
        QDomElement child = firstChildNamed(element, part);
        if (child.isNull() && create) {
            child = m_document.createElement(part);
            element.appendChild(child);
            m_modified = true;
        }
        element = child;
    }
    return element;
}

QDomElement TXMLIniFile::keyElement(const QString &section, const QString &key, bool create)
{
    // The key is validated together with the path before GetElement can create any level.
    checkNames(SectionParts(section), key, true);
    const QDomElement sectionElement = GetElement(section, create);
    if (sectionElement.isNull())
        return sectionElement;
    QDomElement element = firstChildNamed(sectionElement, key);
    if (element.isNull() && create) {
        element = m_document.createElement(key);
        // sectionElement is const; a non-const copy refers to the same node, so the append lands
        // in the document.
        QDomElement(sectionElement).appendChild(element);
        m_modified = true;
    }
    return element;
}

QString
TXMLIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue)
{
    const QDomElement element = keyElement(section, key, false);
    // text() joins all descendant text, and an existing empty element reads as an empty string,
    // not as the default.
    return element.isNull() ? defaultValue : element.text();
}

void TXMLIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    QDomElement element = keyElement(section, key, true);
    // Every child is removed, elements included, so writing a value into a node that was also a
    // section drops its keys.
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
    if (!value.isEmpty())
        element.appendChild(m_document.createTextNode(value));
    // Set even when the value is unchanged.
    m_modified = true;
}

int TXMLIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue)
{
    int value = 0;
    // A missing key reads as an empty string, which fails to parse and returns the default.
    return parseInteger(ReadString(section, key, QString()), value) ? value : defaultValue;
}

void TXMLIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool TXMLIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue)
{
    // The default goes through ReadInteger as 1 or 0, so text that is not an integer, such as
    // "TRUE", gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TXMLIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QDate TXMLIniFile::ReadDate(const QString &section, const QString &key, const QDate &defaultValue)
{
    const QDate value = QDate::fromString(ReadString(section, key, QString()).trimmed(),
                                          QLatin1String(kDateFormat));
    return value.isValid() ? value : defaultValue;
}

void TXMLIniFile::WriteDate(const QString &section, const QString &key, const QDate &value)
{
    WriteString(section, key, value.toString(QLatin1String(kDateFormat)));
}

QDateTime
TXMLIniFile::ReadDateTime(const QString &section, const QString &key, const QDateTime &defaultValue)
{
    const QString text = ReadString(section, key, QString()).trimmed();
    QDateTime value = QDateTime::fromString(text, QLatin1String(kDateTimeFormat));
    if (!value.isValid())
        value = QDateTime(QDate::fromString(text, QLatin1String(kDateFormat)), QTime(0, 0));
    return value.isValid() ? value : defaultValue;
}

void TXMLIniFile::WriteDateTime(const QString &section, const QString &key, const QDateTime &value)
{
    WriteString(section, key, value.toString(QLatin1String(kDateTimeFormat)));
}

double TXMLIniFile::ReadFloat(const QString &section, const QString &key, double defaultValue)
{
    QString text = ReadString(section, key, QString()).trimmed();
    // Replacing the comma accepts both separators: "1,5" and "1.5" both read 1.5.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : defaultValue;
}

void TXMLIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    // 15 significant digits in 'g' form: 0.1 is written "0,1", while large values take exponent
    // form, which the replace leaves alone.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    WriteString(section, key, text);
}

bool TXMLIniFile::SectionExists(const QString &section)
{
    return !GetElement(section, false).isNull();
}

bool TXMLIniFile::ValueExists(const QString &section, const QString &key)
{
    return !keyElement(section, key, false).isNull();
}

void TXMLIniFile::appendChildNames(const QDomElement &element, QStringList &strings) const
{
    // Only elements are keys: comments or stray text in a hand-edited file are not.
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        strings.append(child.tagName());
}

void TXMLIniFile::ReadSection(const QString &section, QStringList &strings)
{
    const QDomElement element = GetElement(section, false);
    // A missing section leaves the list as it was.
    if (!element.isNull())
        appendChildNames(element, strings);
}

void TXMLIniFile::ReadSections(QStringList &strings)
{
    const QDomElement root = rootElement(false);
    if (!root.isNull())
        appendChildNames(root, strings);
}

void TXMLIniFile::ReadSectionValues(const QString &section, QStringList &strings)
{
    ReadSection(section, strings);
}

void TXMLIniFile::EraseSection(const QString &section)
{
    // An empty section path resolves to the root, which is emptied below rather than removed.
    QDomElement element = GetElement(section, false);
    if (element.isNull())
        return;
    // Removing the root would leave a document that cannot hold settings any more.
    if (element == m_document.documentElement()) {
        while (!element.firstChild().isNull())
            element.removeChild(element.firstChild());
    } else {
        element.parentNode().removeChild(element);
    }
    m_modified = true;
}

void TXMLIniFile::DeleteKey(const QString &section, const QString &key)
{
    QDomElement element = keyElement(section, key, false);
    if (element.isNull())
        return;
    element.parentNode().removeChild(element);
    m_modified = true;
}

void TXMLIniFile::UpdateFile()
{
    // Saves whether or not anything changed and leaves m_modified as it was.
    if (!m_fileName.isEmpty())
        Windows1251Xml::save(m_document, m_fileName);
}

namespace {
QDomDocument &appSettingsDocument()
{
    // A null document until SetAppSettings is called; the static is created on first use.
    static QDomDocument document;
    return document;
}
} // namespace

QDomDocument AppSettings()
{
    // The returned copy shares nodes with the static one, so a TXMLIniFile wrapping it writes into
    // the shared settings.
    return appSettingsDocument();
}

void SetAppSettings(const QDomDocument &document)
{
    // Assignment makes the static refer to the caller's nodes rather than copying them.
    appSettingsDocument() = document;
}
