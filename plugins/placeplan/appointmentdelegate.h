#pragma once

#include <QStyledItemDelegate>

class TPlacePlan;

// The editor of the column "Место распределения": a combo box of the offered places in which
// a name may also be typed (completed from the list); what is typed goes to the model as text,
// which refuses a name not in the list.
class TAppointmentDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TAppointmentDelegate(TPlacePlan &plan, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent,
                          const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private:
    TPlacePlan &m_plan;
};
