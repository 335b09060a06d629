/*
 * Builds one field description from a Field element of a fields file. Every attribute is kept as
 * raw text, and the known ones are read into typed members with defaults taken from other
 * attributes: the card caption falls back to the grid caption, then to the name, and KeyField
 * falls back to Origin, then to the name. Bad values throw through LxFieldsFileError with the file
 * name and line. A History child adds the history table and shown fields, and Item children add
 * the combo-box entries.
 */
#include "lxfield.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QDomElement>
#include <QDomNamedNodeMap>

namespace {

// A missing or blank attribute gives def. Example: Width=" 12 " gives 12, while Width="abc"
// throws.
int intAttribute(const QDomElement &element, const QString &name, int def, const QString &fileName)
{
    const QString text = element.attribute(name).trimmed();
    if (text.isEmpty())
        return def;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        LxFieldsFileError(fileName,
                          element.lineNumber(),
                          LxTr("атрибут %1 должен быть числом, а не \"%2\"").arg(name, text));
    return value;
}

// Example: "A, ,B," gives [A, B]; blank entries are dropped.
QStringList splitNames(const QString &text)
{
    QStringList names;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

} // namespace

// Always throws, so a call to it ends the calling constructor or load.
void LxFieldsFileError(const QString &fileName, int line, const QString &what)
{
    throw LxError(
            LxTr("Ошибка в файле полей \"%1\", строка %2: %3").arg(fileName).arg(line).arg(what));
}

// All attributes are copied before any check, so GetAttribute also serves attributes that the
// members below do not cover.
TLxField::TLxField(const QDomElement &element, const QString &fileName)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        m_attributes.insert(attribute.name(), attribute.value());
    }
    m_name = element.attribute(QStringLiteral("Name")).trimmed();
    if (m_name.isEmpty())
        LxFieldsFileError(fileName, element.lineNumber(), LxTr("у поля нет имени (Name)"));
    // The captions are shown in the user's language; the file holds their Russian msgids.
    m_gridCaption = element.hasAttribute(QStringLiteral("GridCaption"))
                            ? LxTr(element.attribute(QStringLiteral("GridCaption")))
                            : m_name;
    m_cardCaption = element.hasAttribute(QStringLiteral("CardCaption"))
                            ? LxTr(element.attribute(QStringLiteral("CardCaption")))
                            : m_gridCaption;
    // Only the low seven bits are checked against the known editor kinds; the bits above them pass
    // unchecked.
    m_controlType = intAttribute(element, QStringLiteral("ControlType"), ctString, fileName);
    if ((m_controlType & 0x7f) > ctDate)
        LxFieldsFileError(
                fileName,
                element.lineNumber(),
                LxTr("неизвестный вид редактора %1 у поля %2").arg(m_controlType).arg(m_name));
    // A default applies only when the attribute is missing. An attribute given as blank stays
    // empty after trimming.
    m_origin = element.attribute(QStringLiteral("Origin"), m_name).trimmed();
    m_keyField = element.attribute(QStringLiteral("KeyField"), m_origin).trimmed();
    m_lookupSql = element.attribute(QStringLiteral("LookupSQL")).trimmed();
    // A lookup editor needs both the key column and the lookup query.
    if ((m_controlType & 0x7f) == ctLookup && (m_lookupSql.isEmpty() || m_keyField.isEmpty()))
        LxFieldsFileError(fileName,
                          element.lineNumber(),
                          LxTr("у поля-справочника %1 нет KeyField или LookupSQL").arg(m_name));
    m_width = intAttribute(element, QStringLiteral("Width"), 0, fileName);
    m_displayFormat = element.attribute(QStringLiteral("DisplayFormat"));
    // A missing Visible attribute shows the column; any non-zero number shows it, and 0 hides it.
    m_visible = intAttribute(element, QStringLiteral("Visible"), 1, fileName) != 0;
    m_domain = element.attribute(QStringLiteral("Domain")).trimmed();

    const QDomElement history = element.firstChildElement(QStringLiteral("History"));
    if (!history.isNull()) {
        m_historyTable = history.attribute(QStringLiteral("Table")).trimmed();
        m_historyShowFields = splitNames(history.attribute(QStringLiteral("ShowFields")));
        // A History element without ShowFields shows the field itself.
        if (m_historyShowFields.isEmpty())
            m_historyShowFields << m_name;
    }

    for (QDomElement item = element.firstChildElement(QStringLiteral("Item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("Item"))) {
        // The item text is translated for display, while its value defaults to the untranslated
        // text, so stored values do not depend on the user's language.
        m_items << LxTr(item.text());
        m_values << item.attribute(QStringLiteral("Value"), item.text());
    }
}

void TLxField::FillComboItems(QStringList &items, QStringList &values) const
{
    items = m_items;
    values = m_values;
}

QString TLxField::GetAttribute(const QString &name, const QString &def) const
{
    return m_attributes.value(name, def);
}
