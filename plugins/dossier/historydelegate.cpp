/*
 * Supplies the in-place editors of the history grid and picks the widget by the column kind read
 * from TDossierHistory. List and lookup columns get a frameless combo whose first item means no
 * value; every other column gets a frameless line edit. The delegate remembers the last editor it
 * created, so CommitOpenEditor can push that editor's value and close it from outside the view. A
 * text stored by KeepRejectedText is put back into the next line editor of that cell once and then
 * forgotten.
 */
#include "historydelegate.h"

#include "dossierhistory.h"

#include <lxlib/lxnls.h>

#include <QComboBox>
#include <QLineEdit>

namespace {

bool isChoice(const TDossierHistory::Column &column)
{
    return column.kind == TDossierHistory::ColumnKind::List
           || column.kind == TDossierHistory::ColumnKind::Lookup;
}

} // namespace

THistoryDelegate::THistoryDelegate(TDossierHistory &history, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_history(history)
{}

QWidget *THistoryDelegate::createEditor(QWidget *parent,
                                        const QStyleOptionViewItem &,
                                        const QModelIndex &index) const
{
    const TDossierHistory::Column &column = m_history.Columns().at(index.column());
    QWidget *editor;
    if (isChoice(column)) {
        auto *combo = new QComboBox(parent);
        combo->setFrame(false);
        // Item 0 holds a null value so a cell can be emptied; setEditorData also falls back to it.
        combo->addItem(QString(), QVariant()); // no value
        // Texts are read at the positions of the values, so texts needs at least as many entries
        // as values.
        for (qsizetype i = 0; i < column.values.size(); ++i)
            combo->addItem(column.texts.at(i), column.values.at(i));
        editor = combo;
    } else {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        if (column.kind == TDossierHistory::ColumnKind::Date)
            line->setPlaceholderText(LxTr("дд.мм.гггг"));
        editor = line;
    }
    // Only the most recent editor is tracked; the QPointer turns null once that widget is
    // destroyed, so CommitOpenEditor then does nothing.
    m_editor = editor;
    return editor;
}

void THistoryDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const QVariant value = index.data(Qt::EditRole);
        // Items from 1 on are compared by the string form of their data, and the last match wins;
        // a null value or no match selects the empty item 0.
        int found = 0;
        for (int i = 1; i < combo->count(); ++i)
            if (!value.isNull() && combo->itemData(i).toString() == value.toString())
                found = i;
        combo->setCurrentIndex(found);
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // The refused text is used once and cleared here, which needs a const_cast because
        // setEditorData is const.
        if (m_rejectedIndex.isValid() && m_rejectedIndex == index) {
            line->setText(m_rejectedText);
            auto *self = const_cast<THistoryDelegate *>(this);
            self->m_rejectedIndex = QPersistentModelIndex();
            self->m_rejectedText.clear();
        } else {
            line->setText(index.data(Qt::EditRole).toString());
        }
        line->selectAll();
    }
}

void THistoryDelegate::setModelData(QWidget *editor,
                                    QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Item 0 yields a null QVariant, and that is written as it is, emptying the cell.
        model->setData(index, combo->currentData(), Qt::EditRole);
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        model->setData(index, line->text(), Qt::EditRole);
}

void THistoryDelegate::CommitOpenEditor()
{
    if (!m_editor)
        return;
    // The pointer is cleared before the signals are emitted, so a reentrant call finds no editor
    // and returns.
    QWidget *editor = m_editor;
    m_editor = nullptr;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void THistoryDelegate::KeepRejectedText(const QModelIndex &index, const QString &text)
{
    m_rejectedIndex = index;
    m_rejectedText = text;
}
