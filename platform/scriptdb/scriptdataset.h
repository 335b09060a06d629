#pragma once

#include "scriptconditions.h"
#include "velmscriptdb_global.h"

#include <velmscript/classlib.h>

#include <QString>
#include <QVariant>

#include <map>
#include <memory>

namespace fb {
class DataSet;
} // namespace fb

namespace script {
class Engine;
}

namespace scriptdb {

class TScriptDataSet;
class TScriptTransaction;

// A field of a data set's current row (class TField), or a parameter of its select (class
// TFIBDataSetParam). Owned by its data set, so a script that keeps one after the data set is
// freed meets a dead reference, not freed memory.
class VELMSCRIPTDB_EXPORT TScriptDataSetVar : public script::Object
{
public:
    enum Kind { Param, Field };
    TScriptDataSetVar(TScriptDataSet &dataSet, Kind kind, const QString &name)
        : m_dataSet(dataSet)
        , m_kind(kind)
        , m_name(name)
    {}
    TScriptDataSet &DataSet() const { return m_dataSet; }
    Kind VarKind() const { return m_kind; }
    const QString &Name() const { return m_name; }
    QVariant Value() const;
    void SetValue(const QVariant &value);

private:
    TScriptDataSet &m_dataSet;
    Kind m_kind;
    QString m_name;
};

// The parameters of a data set's select (class TFIBDataSetParams): Count, Items[i],
// ParamByName, FindParam.
class VELMSCRIPTDB_EXPORT TScriptDataSetParams : public script::Object
{
public:
    explicit TScriptDataSetParams(TScriptDataSet &dataSet)
        : m_dataSet(dataSet)
    {}
    TScriptDataSet &DataSet() const { return m_dataSet; }

private:
    TScriptDataSet &m_dataSet;
};

// A data set as scripts see it (class TpFIBDataSet): SelectSQL, Transaction, Open, Close,
// Active, the moves, FN / FieldByName, PN / ParamByName, Params, FetchAll, RecordCount (the
// rows fetched so far, as FIBPlus counts them), Conditions, editing the current row.
//
// Either the script makes one (TpFIBDataSet.Create(nil), then Transaction and SelectSQL), or
// the host hands over a data set of its own, which the script reads and moves through but
// whose statement it cannot change.
class VELMSCRIPTDB_EXPORT TScriptDataSet : public script::ComponentObject
{
public:
    TScriptDataSet();
    explicit TScriptDataSet(fb::DataSet &hostDataSet);
    ~TScriptDataSet() override;

    bool HostOwned() const { return m_hostDataSet != nullptr; }
    script::StringListObject &SelectSql() { return m_selectSql; }
    TScriptConditions &Conditions() { return m_conditions; }
    TScriptDataSetParams &Params() { return m_params; }
    script::Value &DetailConditions() { return m_detailConditions; }

    void SetTransaction(TScriptTransaction *transaction);
    TScriptTransaction *Transaction() const { return m_transaction; }

    void Open();
    void Close();
    bool Active() const;
    // The data set (opened or not); raises when a script-made one has no transaction.
    fb::DataSet &Data();

    // The field or parameter object of that name; raises when there is none.
    TScriptDataSetVar &Var(TScriptDataSetVar::Kind kind, const QString &name);
    QStringList ParamNames();

private:
    void requireScriptOwned(const char *what) const;

    fb::DataSet *m_hostDataSet = nullptr;
    std::unique_ptr<fb::DataSet> m_own;
    TScriptTransaction *m_transaction = nullptr;
    script::StringListObject m_selectSql;
    TScriptConditions m_conditions;
    TScriptDataSetParams m_params{*this};
    script::Value m_detailConditions;
    std::map<std::pair<int, QString>, std::unique_ptr<TScriptDataSetVar>> m_vars;
};

// Registers TpFIBDataSet with its TField, TFIBDataSetParam and TFIBDataSetParams, TConditions
// and TCondition, and the sets TpFIBQueryOptions and TDetailConditions.
VELMSCRIPTDB_EXPORT void RegisterDataSetClasses(script::Engine &engine);

} // namespace scriptdb
