#pragma once

#include "inplstringfield.h"

class QPlainTextEdit;

// A text of several lines, wrapped at the cell's width unless the definition says
// WordWrap="0"; the cell shows it wrapped over the row's height. Enter ends the edit as in
// every editor; Ctrl+Enter or Shift+Enter starts a new line.
class TInplMemoField : public TInplStringField
{
    Q_OBJECT

public:
    TInplMemoField(TDossier &card, const TLxField &field, QWidget *tree);

    QPlainTextEdit *Memo() const { return m_memo; }
    bool WordWrap() const { return m_wordWrap; }

    QString GetDisplayText() const override;
    void SetBounds(const QRect &cell) override;
    void Paint(QPainter &painter, const QRect &cell) const override;
    bool KeyDown(QKeyEvent *event) override;

protected:
    QString editText() const override;
    void setEditText(const QString &text) override;
    void setControlReadOnly(bool readOnly) override;

private:
    QPlainTextEdit *m_memo = nullptr;
    bool m_wordWrap = true;
};
