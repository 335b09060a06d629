#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class TDossierHistory;

// The editors of the history grid: a drop-down list for lists and lookups, a line for dates
// (dd.mm.yyyy or "при поступлении") and texts. A text the model refused comes back into the
// editor when the cell is edited again, so nothing typed is lost.
class THistoryDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    THistoryDelegate(TDossierHistory &history, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent,
                          const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override;

    // Writes the open editor's value into the model and closes it (before Save).
    void CommitOpenEditor();
    // The next editor of this cell starts with the text instead of the cell's value.
    void KeepRejectedText(const QModelIndex &index, const QString &text);

private:
    TDossierHistory &m_history;
    mutable QPointer<QWidget> m_editor;
    QPersistentModelIndex m_rejectedIndex;
    QString m_rejectedText;
};
