#pragma once

#include <QAbstractTableModel>
#include <QHash>

class TPlanList;

// The list of curricula: the status picture (50 "не утверждён", 51 "утверждён" of the shared
// images, with the word as hint), the year, the semester and the title. The header's
// Qt::UserRole is the column's field name.
class TPlansListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { colStatus, colYear, colSemester, colTitle, colCount };
    static constexpr int ImageNotConfirmed = 50;
    static constexpr int ImageConfirmed = 51;

    explicit TPlansListModel(TPlanList &plans, QObject *parent = nullptr);

    static QString FieldName(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section,
                       Qt::Orientation orientation,
                       const QVariant &value,
                       int role = Qt::EditRole) override;

private:
    TPlanList &m_plans;
    QHash<int, QString> m_captions;
};
