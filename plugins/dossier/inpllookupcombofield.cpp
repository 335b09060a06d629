#include "inpllookupcombofield.h"

#include "dossier.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmfb/sqltext.h>
#include <velmlib/lxfield.h>

TInplLookupComboField::TInplLookupComboField(TDossier &card, const TLxField &field, QWidget *tree)
    : TMultiLineBaseField(card, field, tree)
{
    try {
        if (!DM || !DM->Tran())
            throw LxError(LxTr("Нет соединения с базой данных"));
        const QString sql = field.GetLookupSQL();
        if (sql.trimmed().isEmpty())
            throw LxError(LxTr("Запрос списка не задан"));
        m_lookup = std::make_unique<fb::DataSet>(*DM->Tran());
        m_lookup->setSelectSql(sql);
        for (const QString &name : fb::SqlText::parseParams(sql).names)
            if (!name.isEmpty() && !m_params.contains(name))
                m_params << name;
    } catch (const std::exception &error) {
        m_error = ErrorMessage(error);
    }
}

TInplLookupComboField::~TInplLookupComboField() = default;

QString TInplLookupComboField::Column() const
{
    // The key column defaults to the field's column; it differs only where the history table
    // names the key otherwise, and the student's record keeps it in the field's column.
    const QString origin = Field().GetFieldOrigin();
    return origin.isEmpty() ? Field().GetKeyFieldName() : origin;
}

bool TInplLookupComboField::Bound() const
{
    return m_error.isEmpty() && TMultiLineBaseField::Bound();
}

void TInplLookupComboField::fill()
{
    if (!m_error.isEmpty() || !TMultiLineBaseField::Bound())
        return;
    // A query with parameters is read again when the record gives them other values.
    QVariantList values;
    for (const QString &name : m_params)
        values << Card().Value(name);
    if (m_filled && values == m_paramValues)
        return;
    try {
        m_lookup->close();
        for (qsizetype i = 0; i < m_params.size(); ++i)
            m_lookup->setParam(m_params.at(i), values.at(i));
        m_lookup->open();
        if (m_lookup->fieldCount() < 2)
            throw LxError(LxTr("Запрос списка должен вернуть ключ и название"));
        m_lookup->fetchAll();
        QStringList items;
        QVariantList keys;
        for (int row = 0; row < m_lookup->rowCount(); ++row) {
            keys << m_lookup->value(row, 0);
            items << m_lookup->value(row, 1).toString();
        }
        setItems(items, keys);
        m_paramValues = values;
        m_filled = true;
    } catch (const std::exception &error) {
        m_error = ErrorMessage(error);
        setItems({}, {});
        const QString message = FormatText(LxTr("Список поля \"%s\" не прочитан:\r\n%s"),
                                           {Field().GetCardCaption(), m_error});
        Log(message, elError);
        showError(message);
    }
}

void TInplLookupComboField::LoadValue()
{
    if (!m_error.isEmpty() && !m_filled && m_lookup == nullptr) {
        // The query could not even be set up: reported on the first load, like a failing one.
        const QString message = FormatText(LxTr("Список поля \"%s\" не прочитан:\r\n%s"),
                                           {Field().GetCardCaption(), m_error});
        Log(message, elError);
        showError(message);
        m_filled = true;
    }
    fill();
    TMultiLineBaseField::LoadValue();
}
