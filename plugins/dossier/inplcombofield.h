#pragma once

#include "multilinebasefield.h"

// A list of the definition's items (FillComboItems): the cell shows an item, the card stores
// its value. A read-only list draws its text in the cell, wrapped when the definition says
// WordWrap="1".
class TInplComboField : public TMultiLineBaseField
{
    Q_OBJECT

public:
    TInplComboField(TDossier &card, const TLxField &field, QWidget *tree);

    bool WordWrap() const { return m_wordWrap; }
    bool ShowsControl() const override;
    QString GetDisplayText() const override;
    void Paint(QPainter &painter, const QRect &cell) const override;

private:
    bool m_wordWrap = false;
};
