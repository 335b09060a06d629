#include "protocolsmodel.h"

#include <velmfb/dataset.h>
#include <velmlib/fieldutils.h>

#include <QDate>

QVariant TProtocolsModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = fb::DataSetModel::data(index, role);
    if (role == Qt::DisplayRole && value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return value;
}

QVariant TProtocolsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const fb::DataSet *ds = dataSet();
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && ds && ds->isOpen()
        && section < ds->fieldCount())
        return FieldDisplayLabel(*ds, ds->fieldName(section));
    return fb::DataSetModel::headerData(section, orientation, role);
}
