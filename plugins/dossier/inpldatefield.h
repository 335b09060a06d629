#pragma once

#include "basefield.h"

#include <QDate>

class QLineEdit;

// A date typed as dd.mm.yyyy into a masked edit; an empty edit stores null. A text that is
// no date is refused with a message naming the field, and stays for correction.
class TInplDateField : public TBaseField
{
    Q_OBJECT

public:
    TInplDateField(TDossier &card, const TLxField &field, QWidget *tree);

    QLineEdit *Edit() const { return m_edit; }
    // The typed date: null when nothing is typed; LxError when the text is no date.
    QDate TypedDate() const;

    void LoadValue() override;
    QString GetDisplayText() const override;
    void Apply() override;

protected:
    void setControlReadOnly(bool readOnly) override;

private:
    QLineEdit *m_edit = nullptr;
    QString m_loadedText;
};
