#pragma once

#include <QAbstractTableModel>

class TPlacePlan;

// The grid's model over a plan: "№", "Место распределения" (the name looked up from
// APPOINTMENTID) and the five counts. Typed values go through TPlacePlan::SetValue; a refused
// one is shown through the plan's ShowError and the cell keeps its value.
class TPlacePlanModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { colNumber = 0, colAppointment = 1, colFirstCount = 2 };

    explicit TPlacePlanModel(TPlacePlan &plan, QObject *parent = nullptr);

    // The plan's column of a grid column.
    static QString FieldName(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TPlacePlan &m_plan;
};
