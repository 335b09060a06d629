/*
 * A one-line text cell. The constructor turns the definition's EditMask into a Qt input mask with
 * ConvertEditMask. LoadValue formats the card's value through valueText and keeps what editText
 * reads back; Apply writes only when that text has changed. With a mask, editText rebuilds the
 * value from the shown characters and the mask's literal flags, keeping or dropping literals.
 * Descendants with their own control use the NoEdit constructor and override editText and
 * setEditText, leaving m_edit null.
 */
#include "inplstringfield.h"

#include "dossier.h"

#include <velmlib/fieldutils.h>
#include <velmlib/lxfield.h>

#include <QDate>
#include <QHash>
#include <QLineEdit>

TInplStringField::TInplStringField(TDossier &card, const TLxField &field, QWidget *tree)
    : TBaseField(card, field, tree)
{
    m_edit = new QLineEdit;
    m_edit->setFrame(false);
    const QString editMask = field.GetAttribute(QStringLiteral("EditMask"));
    if (!editMask.isEmpty()) {
        m_mask = ConvertEditMask(editMask);
        m_edit->setInputMask(m_mask.inputMask);
    }
    setControl(m_edit);
}

TInplStringField::TInplStringField(TDossier &card, const TLxField &field, QWidget *tree, NoEdit)
    : TBaseField(card, field, tree)
{}

TInplStringField::Mask TInplStringField::ConvertEditMask(const QString &editMask)
{
    Mask mask;
    const QStringList parts = editMask.split(u';');
    const QString source = parts.value(0);
    // Anything but "0" keeps literals, and a mask without a second part keeps them too.
    if (parts.size() > 1)
        mask.keepLiterals = parts.at(1).trimmed() != QStringLiteral("0");
    if (parts.size() > 2 && !parts.at(2).isEmpty())
        mask.blank = parts.at(2).at(0);
    // The card's mask characters and the input mask's: required and optional digits are
    // swapped ('0' required, '9' optional here), letters L/l, alphanumerics A/a, any C/c.
    static const QHash<QChar, QChar> kinds{{u'0', u'9'},
                                           {u'9', u'0'},
                                           {u'#', u'#'},
                                           {u'L', u'A'},
                                           {u'l', u'a'},
                                           {u'A', u'N'},
                                           {u'a', u'n'},
                                           {u'C', u'X'},
                                           {u'c', u'x'}};
    static const QString meta = QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\");
    QString out;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == u'>' || c == u'<') {
            // '<' followed by '>' becomes '!', which turns case conversion off; a lone '>' or '<'
            // passes through as upper or lower case.
            if (c == u'<' && i + 1 < source.size() && source.at(i + 1) == u'>') {
                out += u'!';
                ++i;
            } else {
                out += c;
            }
            continue;
        }
        if (c == u'!')
            continue; // leading blanks trimmed: nothing to do for an input mask
        if (kinds.contains(c)) {
            out += kinds.value(c);
            mask.literal << false;
            continue;
        }
        QChar literal = c;
        // An escaped character, or '_' shown as a space, is a literal; any input-mask meta
        // character is escaped again so it stays literal.
        if (c == u'\\' && i + 1 < source.size())
            literal = source.at(++i);
        else if (c == u'_')
            literal = u' ';
        if (meta.contains(literal))
            out += u'\\';
        out += literal;
        // One flag per mask position, in step with the characters of displayText; case markers add
        // no flag.
        mask.literal << true;
    }
    // Example: "999-999;0;_" gives "000-000;_", with flags false, false, false, true, false,
    // false, false and keepLiterals off.
    mask.inputMask = out + u';' + mask.blank;
    return mask;
}

QString TInplStringField::valueText(const QVariant &value, const QString &displayFormat)
{
    if (value.isNull())
        return {};
    // Dates always show as dd.MM.yyyy, ahead of any display format.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (!displayFormat.isEmpty())
        return FormatDisplayValue(value, displayFormat);
    return value.toString();
}

void TInplStringField::LoadValue()
{
    setEditText(valueText(Card().Value(Column()), Field().GetDisplayFormat()));
    m_loadedText = editText();
    TBaseField::LoadValue();
}

QString TInplStringField::GetDisplayText() const
{
    // An empty masked edit reports an empty text rather than its blanks, such as "___-___".
    if (m_edit && !m_mask.inputMask.isEmpty())
        return editText().isEmpty() ? QString() : m_edit->displayText();
    return editText();
}

void TInplStringField::Apply()
{
    // A row only passed through writes nothing, even where the shown text differs from the
    // stored value (a format, a mask the old value does not fit).
    const QString text = editText();
    if (text == m_loadedText)
        return;
    writeValue(text);
    m_loadedText = editText();
}

QString TInplStringField::editText() const
{
    if (m_mask.inputMask.isEmpty())
        return m_edit->text();
    // The shown text holds one character a mask position, blanks where nothing was typed.
    const QString shown = m_edit->displayText();
    QString typed;
    bool any = false;
    // Example with mask "999-999;0;_" and shown text "12_-3__": blanks are skipped and the dash is
    // dropped, giving "123". Literals alone, with nothing typed, give an empty text.
    for (qsizetype i = 0; i < shown.size() && i < m_mask.literal.size(); ++i) {
        if (m_mask.literal.at(i)) {
            if (m_mask.keepLiterals)
                typed += shown.at(i);
        } else if (shown.at(i) != m_mask.blank) {
            typed += shown.at(i);
            any = true;
        }
    }
    return any ? typed.trimmed() : QString();
}

void TInplStringField::setEditText(const QString &text)
{
    m_edit->setText(text);
    m_edit->setCursorPosition(0);
}

void TInplStringField::setControlReadOnly(bool readOnly)
{
    // m_edit is null in NoEdit descendants.
    if (m_edit)
        m_edit->setReadOnly(readOnly);
}
