#pragma once

#include <QAbstractTableModel>

class TDossierHistory;

// The grid's view of a field's history: one column per history column, the rows as the
// history holds them in memory. Edits go to TDossierHistory::SetValue; a value it refuses is
// reported through EditRefused and left out.
class THistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit THistoryModel(TDossierHistory &history, QObject *parent = nullptr);

    TDossierHistory &History() const { return m_history; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // Display: the cell's text. Edit: a date's text, a list's or lookup's stored value.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // The caption, and the column's field name as Qt::UserRole.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void EditRefused(const QModelIndex &index, const QString &text, const QString &message);

private:
    TDossierHistory &m_history;
};
