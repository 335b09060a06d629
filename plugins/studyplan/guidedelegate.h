#pragma once

#include "studyplans.h"

#include <QStyledItemDelegate>

#include <functional>

// The editor of a column that takes a guide's key: a drop-down of the guide's offered items
// ("code - name" when withKey), giving the model the chosen key.
class TGuideDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TGuideDelegate(std::function<QList<TStudyPlans::GuideItem>()> items,
                   bool withKey,
                   QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent,
                          const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private:
    std::function<QList<TStudyPlans::GuideItem>()> m_items;
    bool m_withKey;
};
