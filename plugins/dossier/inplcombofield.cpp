/*
 * A list cell over the definition's items and values, filled once in the constructor. While the
 * record can be changed, the combo and the base display text show the item. Read-only,
 * GetDisplayText is empty and Paint draws the current item's text itself: top-aligned and wrapped
 * with WordWrap, otherwise on one vertically centred line.
 */
#include "inplcombofield.h"

#include <velmlib/lxfield.h>

#include <QComboBox>
#include <QPainter>

TInplComboField::TInplComboField(TDossier &card, const TLxField &field, QWidget *tree)
    : TMultiLineBaseField(card, field, tree)
{
    m_wordWrap = field.GetAttribute(QStringLiteral("WordWrap"), QStringLiteral("0")) == u"1";
    QStringList items;
    QStringList values;
    field.FillComboItems(items, values);
    QVariantList stored;
    for (const QString &value : values)
        stored << value;
    setItems(items, stored);
}

bool TInplComboField::ShowsControl() const
{
    // Read-only, only the history button would be worth showing.
    return Editable() || HistoryButton() != nullptr;
}

QString TInplComboField::GetDisplayText() const
{
    // Empty when read-only, because Paint draws the text in that case.
    return Editable() ? TMultiLineBaseField::GetDisplayText() : QString();
}

void TInplComboField::Paint(QPainter &painter, const QRect &cell) const
{
    if (Editable())
        return;
    const int flags = Qt::AlignLeft
                      | (m_wordWrap ? Qt::AlignTop | Qt::TextWordWrap
                                    : Qt::AlignVCenter | Qt::TextSingleLine);
    painter.drawText(textRect(cell, 3), flags, Combo()->currentText());
}
