#pragma once

#include <velmfb/dataset.h>
#include <velmfb/datasetmodel.h>

#include <QHash>
#include <QLocale>

// The register's table model: the data set's rows fetched on demand, with header captions the
// grid may set (the field name stays under Qt::UserRole) and dates shown in words.
class TStudentListModel : public fb::DataSetModel
{
    Q_OBJECT

public:
    explicit TStudentListModel(fb::DataSet *dataSet, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section,
                       Qt::Orientation orientation,
                       const QVariant &value,
                       int role = Qt::EditRole) override;
    // Drops the captions (the columns were created anew).
    void ClearCaptions();
    int columnCount(const QModelIndex &parent = {}) const override;
    // The data set closes only to open again at once with the same fields: its columns stay
    // through the close, so the grid keeps its columns' places and sizes and its scroll range
    // rather than dropping them all and making them anew. Should the data set stay closed, the
    // columns go at the next turn of the event loop.
    void HoldColumns();

private:
    QString dateText(const QDate &date) const;

    QHash<int, QString> m_captions;
    QLocale m_locale;
    QString m_dateFormat;
    int m_heldColumns = 0;
    // Dates in words by Julian day: a screen repeats them, and each takes a format to parse.
    mutable QHash<qint64, QString> m_dateTexts;
};
