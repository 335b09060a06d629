#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class TMarkBookTrad;

// The marks grid's model over the lines of the current plan, with one more row while a new
// line is being appended. Headers carry the field names (Qt::UserRole) for the field
// repository. Typed values go through TMarkBookTrad::SetLineValue; a refused one is shown
// through the card's ShowError and the cell keeps its value.
class TMarksModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TMarksModel(TMarkBookTrad &frame, QObject *parent = nullptr);

    static const QStringList &Fields();
    static int ColumnOf(const QString &field);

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

    // The lines were read again.
    void Reset();

private:
    TMarkBookTrad &m_frame;
    QStringList m_captions;
};
