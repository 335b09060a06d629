/*
 * A masked line edit for dd.MM.yyyy dates. LoadValue shows a date or datetime value, dropping the
 * time, and keeps the shown text. Apply parses through TypedDate only when the text differs from
 * that kept text, so an unchanged text is never checked again. In a read-only record, Apply
 * reloads the value instead of writing.
 */
#include "inpldatefield.h"

#include "dossier.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/lxfield.h>

#include <QDateTime>
#include <QLineEdit>

namespace {

const QString kFormat = QStringLiteral("dd.MM.yyyy");

} // namespace

TInplDateField::TInplDateField(TDossier &card, const TLxField &field, QWidget *tree)
    : TBaseField(card, field, tree)
{
    m_edit = new QLineEdit;
    m_edit->setFrame(false);
    // Every position is a required digit, with blanks shown as '_'; the dots are fixed literals.
    m_edit->setInputMask(QStringLiteral("00.00.0000;_"));
    setControl(m_edit);
}

QDate TInplDateField::TypedDate() const
{
    const QString shown = m_edit->displayText();
    QString digits = shown;
    // With the mask, an empty edit shows "__.__.____". Stripping dots, blanks and spaces tells an
    // untouched edit from a partial one such as "12.__.____", which then fails to parse and
    // throws.
    digits.remove(u'.').remove(u'_').remove(u' ');
    if (digits.isEmpty())
        return {};
    const QDate date = QDate::fromString(shown, kFormat);
    if (!date.isValid())
        throw LxError(FormatText(LxTr("Поле \"%s\": \"%s\" не является датой (дд.мм.гггг)"),
                                 {Field().GetCardCaption(), shown}));
    return date;
}

void TInplDateField::LoadValue()
{
    const QVariant value = Card().Value(Column());
    QDate date;
    if (value.typeId() == QMetaType::QDateTime)
        date = value.toDateTime().date();
    else if (!value.isNull())
        date = value.toDate();
    m_edit->setText(date.isValid() ? date.toString(kFormat) : QString());
    m_edit->setCursorPosition(0);
    m_loadedText = m_edit->displayText();
    TBaseField::LoadValue();
}

QString TInplDateField::GetDisplayText() const
{
    const QString shown = m_edit->displayText();
    QString digits = shown;
    digits.remove(u'.').remove(u'_').remove(u' ');
    return digits.isEmpty() ? QString() : shown;
}

void TInplDateField::Apply()
{
    if (!Editable()) {
        // Discards anything typed into a record that cannot be changed.
        LoadValue();
        return;
    }
    if (m_edit->displayText() == m_loadedText)
        return;
    const QDate date = TypedDate();
    writeValue(date.isValid() ? QVariant(date) : QVariant());
    m_loadedText = m_edit->displayText();
}

void TInplDateField::setControlReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}
