/*
 * An in-place check box cell. LoadValue ticks the box only for a value whose trimmed text is "1"
 * and remembers that state. Apply writes "1" or "0" only when the box no longer matches the
 * remembered state. Paint draws the indicator through the style rather than showing the widget.
 * setControlReadOnly blocks mouse and focus, because QCheckBox has no read-only mode.
 */
#include "inplcheckfield.h"

#include "dossier.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// Side of the painted indicator in pixels: SetBounds makes the control 15 + this wide, and Paint
// centres a square of this size vertically in the cell.
const int kBoxSize = 14;

} // namespace

TInplCheckField::TInplCheckField(TDossier &card, const TLxField &field, QWidget *tree)
    : TBaseField(card, field, tree)
{
    m_check = new QCheckBox;
    m_check->setAutoFillBackground(true);
    setControl(m_check);
}

bool TInplCheckField::Checked() const
{
    return m_check->isChecked();
}

void TInplCheckField::LoadValue()
{
    const QVariant value = Card().Value(Column());
    // Null, "0", an empty text and any other text all show unticked, while " 1 " ticks after
    // trimming.
    m_check->setChecked(!value.isNull() && value.toString().trimmed() == u"1");
    m_loadedChecked = m_check->isChecked();
    TBaseField::LoadValue();
}

QString TInplCheckField::GetDisplayText() const
{
    return QStringLiteral(" ");
}

void TInplCheckField::SetBounds(const QRect &cell)
{
    if (Control())
        Control()->setGeometry(cell.x() + 3, cell.y(), 15 + kBoxSize, cell.height());
}

// Draws nothing, so no background is filled behind the box.
void TInplCheckField::PaintBackground(QPainter &, const QRect &) const {}

void TInplCheckField::Paint(QPainter &painter, const QRect &cell) const
{
    QStyleOptionButton option;
    option.rect
            = QRect(cell.x() + 3, cell.y() + (cell.height() - kBoxSize) / 2, kBoxSize, kBoxSize);
    // The enabled state follows Editable, so the box in a record that cannot be changed is drawn
    // disabled.
    option.state = (m_check->isChecked() ? QStyle::State_On : QStyle::State_Off)
                   | (Editable() ? QStyle::State_Enabled : QStyle::State_None);
    QStyle *style = m_check->style() ? m_check->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, m_check);
}

void TInplCheckField::AfterBeginEdit(bool byClick)
{
    if (byClick && Editable())
        m_check->toggle();
}

void TInplCheckField::Apply()
{
    // Unticked is also what an empty value shows: only a toggle writes "0".
    if (m_check->isChecked() == m_loadedChecked)
        return;
    writeValue(m_check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    m_loadedChecked = m_check->isChecked();
}

void TInplCheckField::setControlReadOnly(bool readOnly)
{
    // A check box has no read-only state of its own: it refuses the mouse and the keys.
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    m_check->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}
