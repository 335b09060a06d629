#pragma once

#include <velmfb/dataset.h>
#include <velmfb/datasetmodel.h>

// The protocols list as the grid shows it: the data set's rows with the captions the field
// repository gave its fields (ApplyDataSetRepository) and dates as dd.mm.yyyy.
class TProtocolsModel : public fb::DataSetModel
{
    Q_OBJECT
public:
    using fb::DataSetModel::DataSetModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};
