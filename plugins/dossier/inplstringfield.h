#pragma once

#include "basefield.h"

#include <QList>

class QLineEdit;

// A one-line text: a flat edit without border, with the definition's "EditMask" (written as
// the card's masks are: mask;keep literals 0/1;blank character) when it has one.
class TInplStringField : public TBaseField
{
    Q_OBJECT

public:
    TInplStringField(TDossier &card, const TLxField &field, QWidget *tree);

    QLineEdit *Edit() const { return m_edit; }

    void LoadValue() override;
    QString GetDisplayText() const override;
    void Apply() override;

    // The input mask of a card mask ("999-999-999 99;1;_"), the positions of its literal
    // characters and whether the stored value keeps them.
    struct Mask
    {
        QString inputMask;
        QList<bool> literal;
        bool keepLiterals = true;
        QChar blank = u'_';
    };
    static Mask ConvertEditMask(const QString &editMask);

protected:
    struct NoEdit
    {};
    // For a descendant with a control of its own.
    TInplStringField(TDossier &card, const TLxField &field, QWidget *tree, NoEdit);

    // The text to store, and the card's value shown as text.
    virtual QString editText() const;
    virtual void setEditText(const QString &text);
    static QString valueText(const QVariant &value, const QString &displayFormat);
    void setControlReadOnly(bool readOnly) override;

private:
    QLineEdit *m_edit = nullptr;
    Mask m_mask;
    QString m_loadedText; // as LoadValue showed it
};
