#pragma once

#include "basefield.h"

class QCheckBox;

// A check box without caption; the card stores "1" when it is ticked and "0" when not (as
// numbers in a numeric column). An edit started by a click toggles it, when the record can
// be changed.
class TInplCheckField : public TBaseField
{
    Q_OBJECT

public:
    TInplCheckField(TDossier &card, const TLxField &field, QWidget *tree);

    QCheckBox *CheckBox() const { return m_check; }
    bool Checked() const;

    void LoadValue() override;
    QString GetDisplayText() const override;
    void SetBounds(const QRect &cell) override;
    void PaintBackground(QPainter &painter, const QRect &cell) const override;
    void Paint(QPainter &painter, const QRect &cell) const override;
    void AfterBeginEdit(bool byClick) override;
    void Apply() override;

protected:
    void setControlReadOnly(bool readOnly) override;

private:
    QCheckBox *m_check = nullptr;
    bool m_loadedChecked = false;
};
