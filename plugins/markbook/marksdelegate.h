#pragma once

#include <QStyledItemDelegate>

class TMarkBookTrad;

// The editors of the marks grid: drop-downs of the disciplines in use, the kinds, the forms and
// the marks offered for the line (filtered by the plan's scale and the line's form); the
// LISTNUM cell of a line on a sheet shows an ellipsis button that opens the sheet.
class TMarksDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TMarksDelegate(TMarkBookTrad &frame, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent,
                          const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event,
                     QAbstractItemModel *model,
                     const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    bool hasEllipsis(const QModelIndex &index) const;

    TMarkBookTrad &m_frame;
};
