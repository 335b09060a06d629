#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

class TStudyPlans;

// The lines of the current curriculum: number, discipline (its name), type, form of control,
// the five hours, ALLHOURS and the term paper. Typed values go through
// TStudyPlans::SetLineValue; a refused one is shown through ShowError and the cell keeps its
// value. The header's Qt::UserRole is the column's field name.
class TLinesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { colNumber, colDiscipline, colType, colForm, colFirstHours };

    explicit TLinesModel(TStudyPlans &plans, QObject *parent = nullptr);

    static const QStringList &FieldNames();
    static QString FieldName(int column) { return FieldNames().value(column); }
    static int ColumnOf(const QString &field) { return int(FieldNames().indexOf(field.toUpper())); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section,
                       Qt::Orientation orientation,
                       const QVariant &value,
                       int role = Qt::EditRole) override;

    std::function<void(const QString &message)> ShowError;

private:
    TStudyPlans &m_plans;
    QHash<int, QString> m_captions;
};
