/*
 * Display formatting over fb::DataSetModel: data reformats only DisplayRole values, and headerData
 * looks up horizontal captions in m_captions before the field's display label.
 */
#include "protocolsmodel.h"

#include <velmfb/dataset.h>
#include <velmlib/fieldutils.h>

#include <QDate>

QVariant TProtocolsModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = fb::DataSetModel::data(index, role);
    if (role != Qt::DisplayRole)
        return value;
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'f', 2);
    return value;
}

QVariant TProtocolsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const fb::DataSet *ds = dataSet();
    // Vertical headers, other roles, a missing or closed data set and sections beyond the last
    // field all fall back to the base model.
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && ds && ds->isOpen()
        && section < ds->fieldCount()) {
        const QString name = ds->fieldName(section);
        return m_captions.value(name, FieldDisplayLabel(*ds, name));
    }
    return fb::DataSetModel::headerData(section, orientation, role);
}
