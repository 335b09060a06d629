#pragma once

#include "basefield.h"

#include <QStringList>
#include <QVariantList>

class QComboBox;
class QLineEdit;

// The base of the editors that drop a list down (list and lookup): a flat combo box of shown
// items with the stored value of each. While the list is down, Enter and Escape belong to it
// (they choose or close it); otherwise they end or cancel the edit. A read-only editor shows
// its text in place of the combo box, so that no drop-down button is offered.
class TMultiLineBaseField : public TBaseField
{
    Q_OBJECT

public:
    TMultiLineBaseField(TDossier &card, const TLxField &field, QWidget *tree);

    QComboBox *Combo() const { return m_combo; }
    bool DroppedDown() const;
    // The shown items and their stored values (the first item is the empty one, null).
    QStringList Items() const;
    QVariantList Values() const;

    void LoadValue() override;
    QString GetDisplayText() const override;
    void AfterBeginEdit(bool byClick) override;
    void Apply() override;
    bool KeyDown(QKeyEvent *event) override;

protected:
    void setItems(const QStringList &items, const QVariantList &values);
    // The stored value of the chosen item, null for the empty one.
    QVariant chosenValue() const;
    void setControlReadOnly(bool readOnly) override;
    // Stored values compare as text without trailing blanks (CHAR keys come padded).
    static QString keyText(const QVariant &value);

private:
    void choose(const QVariant &value);

    QComboBox *m_combo = nullptr;
    QLineEdit *m_text = nullptr;
    int m_extraItem = -1; // an item added for a stored value the list lacks
    int m_loadedIndex = -1;
};
