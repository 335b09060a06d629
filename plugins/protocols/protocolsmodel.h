#pragma once

#include <velmfb/dataset.h>
#include <velmfb/datasetmodel.h>

#include <QHash>

// A data set of the protocols' windows as a grid shows it: captions given here or by the field
// repository (ApplyDataSetRepository), dates as dd.mm.yyyy and scores with two decimals.
class TProtocolsModel : public fb::DataSetModel
{
    Q_OBJECT
public:
    using fb::DataSetModel::DataSetModel;

    // Captions by field name, before the repository's.
    void SetCaptions(const QHash<QString, QString> &captions) { m_captions = captions; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QHash<QString, QString> m_captions;
};
