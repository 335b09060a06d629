/*
 * A multi-line text cell that reuses the string field's load and apply logic. It builds no line
 * edit, using the NoEdit constructor, and reads and writes a QPlainTextEdit through the editText
 * and setEditText overrides. Paint draws the text top-left, wrapped like the editor, so
 * GetDisplayText stays empty.
 */
#include "inplmemofield.h"

#include <velmlib/lxfield.h>

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>

TInplMemoField::TInplMemoField(TDossier &card, const TLxField &field, QWidget *tree)
    : TInplStringField(card, field, tree, NoEdit{})
{
    m_wordWrap = field.GetAttribute(QStringLiteral("WordWrap"), QStringLiteral("1")) != u"0";
    m_memo = new QPlainTextEdit;
    m_memo->setFrameShape(QFrame::NoFrame);
    // Tab moves focus out of the memo instead of inserting a tab character.
    m_memo->setTabChangesFocus(true);
    m_memo->setLineWrapMode(m_wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_memo->document()->setDocumentMargin(1);
    setControl(m_memo);
}

QString TInplMemoField::GetDisplayText() const
{
    return {};
}

void TInplMemoField::SetBounds(const QRect &cell)
{
    if (Control())
        Control()->setGeometry(cell.adjusted(3, 1, 0, 0));
}

void TInplMemoField::Paint(QPainter &painter, const QRect &cell) const
{
    const int flags = Qt::AlignLeft | Qt::AlignTop | (m_wordWrap ? Qt::TextWordWrap : 0);
    painter.drawText(textRect(cell, 3), flags, editText());
}

bool TInplMemoField::KeyDown(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        if (!m_memo->isReadOnly())
            m_memo->insertPlainText(QStringLiteral("\n"));
        // Consumed even when read-only, so TInplStringField::KeyDown never sees this Enter.
        return true;
    }
    return TInplStringField::KeyDown(event);
}

QString TInplMemoField::editText() const
{
    return m_memo->toPlainText();
}

void TInplMemoField::setEditText(const QString &text)
{
    m_memo->setPlainText(text);
}

void TInplMemoField::setControlReadOnly(bool readOnly)
{
    m_memo->setReadOnly(readOnly);
}
