/*
 * A list cell whose box widget holds a combo and a read-only line edit, only one of them visible.
 * Row 0 of the combo is a blank item standing for null, and setItems rebuilds the list after it.
 * choose selects the item whose key matches the stored value, appending one extra item when none
 * matches; Items and Values leave that extra item out. Apply writes the chosen key only when the
 * index differs from the one LoadValue chose.
 */
#include "multilinebasefield.h"

#include "dossier.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

TMultiLineBaseField::TMultiLineBaseField(TDossier &card, const TLxField &field, QWidget *tree)
    : TBaseField(card, field, tree)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_combo = new QComboBox(box);
    m_combo->setFrame(false);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_text = new QLineEdit(box);
    m_text->setFrame(false);
    m_text->setReadOnly(true);
    m_text->hide();
    layout->addWidget(m_combo, 1);
    layout->addWidget(m_text, 1);
    // Focus given to the box lands on the combo; setControlReadOnly moves it to the line edit.
    box->setFocusProxy(m_combo);
    setItems({}, {});
    setControl(box);
}

bool TMultiLineBaseField::DroppedDown() const
{
    return m_combo->view() && m_combo->view()->isVisible();
}

QStringList TMultiLineBaseField::Items() const
{
    QStringList items;
    for (int i = 0; i < m_combo->count(); ++i)
        if (i != m_extraItem)
            items << m_combo->itemText(i);
    return items;
}

QVariantList TMultiLineBaseField::Values() const
{
    QVariantList values;
    for (int i = 0; i < m_combo->count(); ++i)
        if (i != m_extraItem)
            values << m_combo->itemData(i);
    return values;
}

void TMultiLineBaseField::setItems(const QStringList &items, const QVariantList &values)
{
    m_combo->clear();
    m_extraItem = -1;
    m_combo->addItem(QString(), QVariant());
    for (qsizetype i = 0; i < items.size(); ++i)
        m_combo->addItem(items.at(i), values.value(i));
}

QString TMultiLineBaseField::keyText(const QVariant &value)
{
    QString text = value.toString();
    // Keys compare without trailing spaces, so a stored "12  " matches an item keyed "12".
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

void TMultiLineBaseField::choose(const QVariant &value)
{
    // The extra item from an earlier load is removed first, so at most one exists.
    if (m_extraItem >= 0) {
        m_combo->removeItem(m_extraItem);
        m_extraItem = -1;
    }
    if (value.isNull()) {
        m_combo->setCurrentIndex(0);
        return;
    }
    const QString key = keyText(value);
    // The search starts at 1 to skip the blank null item.
    for (int i = 1; i < m_combo->count(); ++i) {
        if (keyText(m_combo->itemData(i)) == key) {
            m_combo->setCurrentIndex(i);
            return;
        }
    }
    // A stored value the list does not offer is still shown as it is.
    m_combo->addItem(key, value);
    m_extraItem = m_combo->count() - 1;
    m_combo->setCurrentIndex(m_extraItem);
}

void TMultiLineBaseField::LoadValue()
{
    choose(Card().Value(Column()));
    m_loadedIndex = m_combo->currentIndex();
    m_text->setText(m_combo->currentText());
    TBaseField::LoadValue();
}

QString TMultiLineBaseField::GetDisplayText() const
{
    return m_combo->currentText();
}

QVariant TMultiLineBaseField::chosenValue() const
{
    // Index 0, like -1, stands for null.
    return m_combo->currentIndex() > 0 ? m_combo->currentData() : QVariant();
}

void TMultiLineBaseField::AfterBeginEdit(bool)
{
    if (Editable())
        m_combo->showPopup();
}

void TMultiLineBaseField::Apply()
{
    if (DroppedDown()) {
        // Closing the list accepts the item the user moved to.
        const int row = m_combo->view()->currentIndex().row();
        m_combo->hidePopup();
        if (row >= 0)
            m_combo->setCurrentIndex(row);
    }
    if (m_combo->currentIndex() == m_loadedIndex)
        return; // passed through, not chosen
    writeValue(chosenValue());
    m_loadedIndex = m_combo->currentIndex();
}

bool TMultiLineBaseField::KeyDown(QKeyEvent *event)
{
    // While the list is open, the key gets no handling from the base.
    if (DroppedDown())
        return false;
    return TBaseField::KeyDown(event);
}

void TMultiLineBaseField::setControlReadOnly(bool readOnly)
{
    m_combo->setVisible(!readOnly);
    m_text->setVisible(readOnly);
    // Copies the current item's text so the read-only edit shows the same choice.
    m_text->setText(m_combo->currentText());
    if (QWidget *box = m_combo->parentWidget())
        box->setFocusProxy(readOnly ? static_cast<QWidget *>(m_text) : m_combo);
}
