/*
 * Exposes database data sets to scripts as the TpFIBDataSet class, along with its TField and
 * TFIBDataSetParam objects, its parameter list and its conditions. Every operation resolves to one
 * fb::DataSet through TScriptDataSet::Data. For a host data set that is the host's own. Otherwise
 * it is one built lazily on the assigned transaction, whose select text m_conditions.AppliedTo
 * derives from the SelectSQL lines. Field and parameter objects are cached by kind and upper-cased
 * name in m_vars, and they read and write through Data() on every access, so they follow the
 * current row. That cache is cleared when the transaction or the effective select text changes.
 */
#include "scriptdataset.h"

#include "scripttransaction.h"

#include <lxlib/lxerror.h>
#include <velmfb/dataset.h>
#include <velmfb/transaction.h>
#include <velmscript/engine.h>
#include <velmscript/qobjectdispatch.h>

#include <QDateTime>

namespace scriptdb {

QVariant TScriptDataSetVar::Value() const
{
    // Going through Data() on each read means a script-made data set also picks up any change to
    // its select text before the value is taken.
    fb::DataSet &ds = m_dataSet.Data();
    if (m_kind == Param)
        return ds.param(m_name);
    // A parameter can be read with the data set closed; a field needs an open data set positioned
    // on a row (currentRow() >= 0) and raises instead of returning null.
    if (!ds.isOpen() || ds.currentRow() < 0)
        throw LxError(QStringLiteral("No current record for field \"%1\"").arg(m_name));
    return ds.fieldValue(m_name);
}

void TScriptDataSetVar::SetValue(const QVariant &value)
{
    fb::DataSet &ds = m_dataSet.Data();
    // Parameters can be set at any time; fields only in Edit or Insert state, that is after the
    // script called Edit or Append.
    if (m_kind == Param) {
        ds.setParam(m_name, value);
        return;
    }
    if (ds.state() != fb::DataSet::State::Edit && ds.state() != fb::DataSet::State::Insert)
        throw LxError(QStringLiteral("Dataset not in edit or insert mode"));
    ds.setFieldValue(m_name, value);
}

TScriptDataSet::TScriptDataSet()
{
    // DetailConditions starts as an empty value of the engine's Set type; no transaction and no
    // host data set are set yet.
    m_detailConditions = script::Value::fromBox(script::VType::Set, new script::SetBox);
}

TScriptDataSet::TScriptDataSet(fb::DataSet &hostDataSet)
    : TScriptDataSet()
{
    // SelectSQL is copied from the host only so scripts can read it: Data() returns a host data
    // set before SelectSQL or the conditions are ever applied.
    m_hostDataSet = &hostDataSet;
    m_selectSql.setText(hostDataSet.selectSql());
}

TScriptDataSet::~TScriptDataSet() = default;

void TScriptDataSet::requireScriptOwned(const char *what) const
{
    // The argument names the property in the message, e.g. "transaction" gives "The transaction of
    // this data set cannot be changed".
    if (m_hostDataSet)
        throw LxError(QStringLiteral("The %1 of this data set cannot be changed")
                              .arg(QLatin1String(what)));
}

void TScriptDataSet::SetTransaction(TScriptTransaction *transaction)
{
    requireScriptOwned("transaction");
    // Assigning the same transaction again keeps the built data set, its position and the cached
    // objects.
    if (transaction == m_transaction)
        return;
    // The cached objects were checked against the old data set's fields and parameters, so they
    // go. Dropping m_own makes the next Data() build a data set on the new transaction.
    m_vars.clear();
    m_own.reset();
    m_transaction = transaction;
}

fb::DataSet &TScriptDataSet::Data()
{
    if (m_hostDataSet)
        return *m_hostDataSet;
    // Only script-made data sets reach here, and every caller of Data() depends on this raise when
    // no transaction was assigned.
    if (!m_transaction)
        throw LxError(QStringLiteral("Transaction not assigned"));
    if (!m_own)
        m_own = std::make_unique<fb::DataSet>(m_transaction->Transaction());
    // The effective select is recomputed on each call, so edits to SelectSQL or to the conditions
    // take effect on the next access. A different text clears the cached objects, whose names may
    // no longer exist.
    const QString sql = m_conditions.AppliedTo(m_selectSql.text());
    if (m_own->selectSql() != sql) {
        m_vars.clear();
        m_own->setSelectSql(sql);
    }
    return *m_own;
}

void TScriptDataSet::Open()
{
    fb::DataSet &ds = Data();
    // Already open is a no-op, so a repeated Open or Active := True keeps the current row.
    if (ds.isOpen())
        return;
    // A script-made data set needs its transaction started before opening. m_transaction is
    // non-null here because Data() would have raised.
    if (!m_hostDataSet)
        m_transaction->Transaction().ensureStarted();
    ds.open();
}

void TScriptDataSet::Close()
{
    if (m_hostDataSet) {
        // The host's data set stays open for its window; the script only leaves it.
        return;
    }
    // Closing an own data set that was never built or is already closed does nothing.
    if (m_own && m_own->isOpen())
        m_own->close();
}

bool TScriptDataSet::Active() const
{
    // Does not call Data(), so it never raises and never builds the own data set; it is false
    // before first use.
    const fb::DataSet *ds = m_hostDataSet ? m_hostDataSet : m_own.get();
    return ds && ds->isOpen();
}

TScriptDataSetVar &TScriptDataSet::Var(TScriptDataSetVar::Kind kind, const QString &name)
{
    // Data() runs first so that a changed select clears stale cache entries before the lookup.
    fb::DataSet &ds = Data();
    // Upper-casing the key makes lookups case-insensitive: ParamByName('id') and ParamByName('ID')
    // return the same object.
    const QString key = name.toUpper();
    auto found = m_vars.find({kind, key});
    // A cached object is returned without checking again, even if the data set was closed since it
    // was made.
    if (found != m_vars.end())
        return *found->second;
    if (kind == TScriptDataSetVar::Param) {
        if (!ds.hasParam(name))
            throw LxError(QStringLiteral("Parameter \"%1\" not found").arg(name));
    } else {
        // FieldByName on a closed data set raises here rather than making an object for a field
        // that cannot be checked.
        if (!ds.isOpen())
            throw LxError(QStringLiteral("Dataset is closed: field \"%1\"").arg(name));
        if (ds.fieldIndex(name) < 0)
            throw LxError(QStringLiteral("Field \"%1\" not found").arg(name));
    }
    // The map owns the object; the returned reference stays valid until the cache is cleared.
    auto var = std::make_unique<TScriptDataSetVar>(*this, kind, name);
    TScriptDataSetVar &result = *var;
    m_vars.emplace(std::make_pair(int(kind), key), std::move(var));
    return result;
}

QStringList TScriptDataSet::ParamNames()
{
    // Scans the expanded select by hand and keeps each name once, in order of first appearance, if
    // the data set knows that parameter. For example, "where A = :ID and B = ':X' or C = :id"
    // gives [ID]: ':X' is inside quotes, and :id repeats ID after upper-casing.
    fb::DataSet &ds = Data();
    // The parameter names in the order they first appear in the select.
    QStringList names;
    const QString sql = ds.expandedSelectSql();
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A quoted section is skipped whole; with no closing quote the scan jumps to the end of
        // the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = sql.indexOf(c, i + 1);
            i = end < 0 ? sql.size() : end;
            continue;
        }
        // A '?' or ':' with nothing after it cannot start a name.
        if ((c != QLatin1Char('?') && c != QLatin1Char(':')) || i + 1 >= sql.size())
            continue;
        qsizetype end = i + 1;
        while (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == QLatin1Char('_')))
            ++end;
        const QString name = sql.mid(i + 1, end - i - 1).toUpper();
        if (!name.isEmpty() && ds.hasParam(name) && !names.contains(name))
            names << name;
        // Resume at the last name character so the loop's ++i lands just past it. A bare ':' gives
        // an empty name, is ignored, and advances by one.
        i = end - 1;
    }
    return names;
}

namespace {

using script::Args;
using script::Object;
using script::Value;

template<class T>
T &as(Object &o)
{
    // An unchecked downcast; each lambda depends on being called with an object of the class it
    // was registered on.
    return static_cast<T &>(o);
}

Value none()
{
    return Value();
}

// Registers one property set for both TField and TFIBDataSetParam. Every typed accessor is a
// conversion of the single QVariant from TScriptDataSetVar::Value or a write through SetValue.
// Several names share one accessor: Value/AsVariant, AsString/DisplayText, and
// AsFloat/AsDouble/AsCurrency.
void registerVar(script::Engine &e, const QString &className)
{
    auto value = [](Object &s) { return as<TScriptDataSetVar>(s).Value(); };
    auto set = [](Object &s, const QVariant &v) { as<TScriptDataSetVar>(s).SetValue(v); };
    auto b = e.addClass(className);
    b.property(QStringLiteral("property FieldName: string"),
               [](Object &s, Args &) { return Value(as<TScriptDataSetVar>(s).Name()); });
    b.property(QStringLiteral("property Name: string"),
               [](Object &s, Args &) { return Value(as<TScriptDataSetVar>(s).Name()); });
    for (const char *name : {"Value", "AsVariant"})
        b.property(
                QStringLiteral("property %1: Variant").arg(QLatin1String(name)),
                [value](Object &s, Args &) { return script::fromQVariant(value(s)); },
                [set](Object &s, Args &, const Value &v) { set(s, script::toQVariant(v)); });
    for (const char *name : {"AsString", "DisplayText"})
        b.property(
                QStringLiteral("property %1: string").arg(QLatin1String(name)),
                [value](Object &s, Args &) { return Value(value(s).toString()); },
                [set](Object &s, Args &, const Value &v) { set(s, v.toString()); });
    b.property(
            QStringLiteral("property AsInteger: Integer"),
            [value](Object &s, Args &) { return Value(int64_t(value(s).toLongLong())); },
            [set](Object &s, Args &, const Value &v) { set(s, qlonglong(v.toInt())); });
    for (const char *name : {"AsFloat", "AsDouble", "AsCurrency"})
        b.property(
                QStringLiteral("property %1: Double").arg(QLatin1String(name)),
                [value](Object &s, Args &) { return Value(value(s).toDouble()); },
                [set](Object &s, Args &, const Value &v) { set(s, v.toFloat()); });
    b.property(
            QStringLiteral("property AsBoolean: Boolean"),
            [value](Object &s, Args &) { return Value(value(s).toLongLong() != 0); },
            [set](Object &s, Args &, const Value &v) { set(s, v.toBool() ? 1 : 0); });
    b.property(
            QStringLiteral("property AsDateTime: TDateTime"),
            [value](Object &s, Args &) {
                const QVariant v = value(s);
                // A null value reads as 0.0 instead of null.
                return v.isNull() ? Value(0.0) : script::fromQVariant(v);
            },
            [set](Object &s, Args &, const Value &v) { set(s, script::toQVariant(v)); });
    b.property(QStringLiteral("property IsNull: Boolean"),
               [value](Object &s, Args &) { return Value(value(s).isNull()); });
    b.method(QStringLiteral("procedure Clear"), [set](Object &s, Args &) {
        set(s, QVariant());
        return none();
    });
}

void registerConditions(script::Engine &e)
{
    // TCondition objects are wrapped pointers into the TScriptConditions list, so edits to Name,
    // Value or Enabled change the list itself.
    e.addClass(QStringLiteral("TCondition"))
            .property(
                    QStringLiteral("property Name: string"),
                    [](Object &s, Args &) { return Value(as<TScriptCondition>(s).Name); },
                    [](Object &s, Args &, const Value &v) {
                        as<TScriptCondition>(s).Name = v.toString();
                    })
            .property(
                    QStringLiteral("property Value: string"),
                    [](Object &s, Args &) { return Value(as<TScriptCondition>(s).Value); },
                    [](Object &s, Args &, const Value &v) {
                        as<TScriptCondition>(s).Value = v.toString();
                    })
            .property(
                    QStringLiteral("property Enabled: Boolean"),
                    [](Object &s, Args &) { return Value(as<TScriptCondition>(s).Enabled); },
                    [](Object &s, Args &, const Value &v) {
                        as<TScriptCondition>(s).Enabled = v.toBool();
                    });
    e.addClass(QStringLiteral("TConditions"))
            .method(QStringLiteral("function AddCondition(const Name, Condition: string; "
                                   "Enabled: Boolean): TCondition"),
                    [&e](Object &s, Args &a) {
                        TScriptCondition &c = as<TScriptConditions>(s).AddCondition(
                                a[0].toString(), a[1].toString(), a[2].toBool());
                        // The script gets a wrapper around the condition the list returned, not a
                        // copy.
                        return e.wrap(&c, QStringLiteral("TCondition"));
                    })
            .method(QStringLiteral("function ByName(const Name: string): TCondition"),
                    [&e](Object &s, Args &a) {
                        return e.wrap(&as<TScriptConditions>(s).ByName(a[0].toString()),
                                      QStringLiteral("TCondition"));
                    })
            .property(QStringLiteral("property Count: Integer"),
                      [](Object &s, Args &) {
                          return Value(int64_t(as<TScriptConditions>(s).Count()));
                      })
            .property(QStringLiteral("property Items[Index: Integer]: TCondition; default"),
                      [&e](Object &s, Args &i) {
                          return e.wrap(&as<TScriptConditions>(s).Item(int(i[0].toInt())),
                                        QStringLiteral("TCondition"));
                      })
            .method(QStringLiteral("procedure Apply"),
                    [](Object &s, Args &) {
                        // Apply and CancelApply only set the flag; a script-made data set sees the
                        // result when the next Data() call recomputes its select through
                        // AppliedTo.
                        as<TScriptConditions>(s).SetApplied(true);
                        return none();
                    })
            .method(QStringLiteral("procedure CancelApply"),
                    [](Object &s, Args &) {
                        as<TScriptConditions>(s).SetApplied(false);
                        return none();
                    })
            .method(QStringLiteral("procedure Clear"),
                    [](Object &s, Args &) {
                        as<TScriptConditions>(s).Clear();
                        return none();
                    })
            .property(QStringLiteral("property Applied: Boolean"),
                      [](Object &s, Args &) { return Value(as<TScriptConditions>(s).Applied()); });
}

void registerParams(script::Engine &e)
{
    // Routes through TScriptDataSet::Var, so a parameter object reached by index is the same
    // cached object ParamByName returns.
    auto param = [&e](TScriptDataSet &ds, const QString &name) {
        return e.wrap(&ds.Var(TScriptDataSetVar::Param, name), QStringLiteral("TFIBDataSetParam"));
    };
    e.addClass(QStringLiteral("TFIBDataSetParams"))
            .property(QStringLiteral("property Count: Integer"),
                      [](Object &s, Args &) {
                          // Params keeps no list of its own: Count and Items recompute ParamNames
                          // from the select on each access.
                          return Value(int64_t(
                                  as<TScriptDataSetParams>(s).DataSet().ParamNames().size()));
                      })
            .property(QStringLiteral("property Items[Index: Integer]: TFIBDataSetParam; default"),
                      [param](Object &s, Args &i) {
                          TScriptDataSet &ds = as<TScriptDataSetParams>(s).DataSet();
                          const QStringList names = ds.ParamNames();
                          const int64_t index = i[0].toInt();
                          // Checked against the names just computed; with two parameters, Items[2]
                          // raises "List index out of bounds (2)".
                          if (index < 0 || index >= names.size())
                              throw LxError(
                                      QStringLiteral("List index out of bounds (%1)").arg(index));
                          return param(ds, names[qsizetype(index)]);
                      })
            .method(QStringLiteral("function ParamByName(const Name: string): TFIBDataSetParam"),
                    [param](Object &s, Args &a) {
                        return param(as<TScriptDataSetParams>(s).DataSet(), a[0].toString());
                    })
            .method(QStringLiteral("function FindParam(const Name: string): TFIBDataSetParam"),
                    [param](Object &s, Args &a) {
                        TScriptDataSet &ds = as<TScriptDataSetParams>(s).DataSet();
                        // Unlike ParamByName, FindParam returns nil for an unknown name instead of
                        // raising.
                        if (!ds.Data().hasParam(a[0].toString()))
                            return Value::nil();
                        return param(ds, a[0].toString());
                    });
}

void registerDataSet(script::Engine &e)
{
    auto ds = [](Object &s) -> fb::DataSet & { return as<TScriptDataSet>(s).Data(); };
    auto field = [&e](Object &s, const QString &name) {
        return e.wrap(&as<TScriptDataSet>(s).Var(TScriptDataSetVar::Field, name),
                      QStringLiteral("TField"));
    };
    auto param = [&e](Object &s, const QString &name) {
        return e.wrap(&as<TScriptDataSet>(s).Var(TScriptDataSetVar::Param, name),
                      QStringLiteral("TFIBDataSetParam"));
    };
    // Builds a declaration/handler pair for each move; the step's bool result is dropped, so
    // reaching an end shows only through Eof or Bof.
    auto move = [ds](const char *decl, bool (*step)(fb::DataSet &)) {
        return std::make_pair(QString::fromLatin1(decl), [ds, step](Object &s, Args &) {
            step(ds(s));
            return none();
        });
    };
    auto b = e.addClass(QStringLiteral("TpFIBDataSet"), QStringLiteral("TComponent"));
    // Script-created data sets come from the default constructor, so they have no host data set;
    // Create stores AOwner and nothing else.
    b.factory([] { return new TScriptDataSet; })
            .constructor(QStringLiteral("constructor Create(AOwner: TComponent)"),
                         [](Object &s, Args &a) {
                             as<TScriptDataSet>(s).owner = a[0];
                             return none();
                         });
    b.property(QStringLiteral("property SelectSQL: TStrings"), [&e](Object &s, Args &) {
        // Scripts edit this TStrings in place; Data() reads its text on the next access.
        return e.wrap(&as<TScriptDataSet>(s).SelectSql(), QStringLiteral("TStrings"));
    });
    b.property(
            QStringLiteral("property Transaction: TpFIBTransaction"),
            [](Object &s, Args &) {
                TScriptTransaction *tr = as<TScriptDataSet>(s).Transaction();
                return tr ? Value::object(tr) : Value::nil();
            },
            [](Object &s, Args &, const Value &v) {
                // A value that is not a TScriptTransaction casts to null and unassigns the
                // transaction; on a host data set any assignment raises.
                as<TScriptDataSet>(s).SetTransaction(
                        dynamic_cast<TScriptTransaction *>(v.toObject()));
            });
    // One connection serves every script; the property is there for scripts that set it.
    b.property(
            QStringLiteral("property Database: TpFIBDatabase"),
            [](Object &, Args &) { return Value::nil(); },
            [](Object &, Args &, const Value &) {});
    b.property(
            QStringLiteral("property Active: Boolean"),
            [](Object &s, Args &) { return Value(as<TScriptDataSet>(s).Active()); },
            [](Object &s, Args &, const Value &v) {
                // Active := True and False map to Open and Close, so the same no-op and host rules
                // apply.
                if (v.toBool())
                    as<TScriptDataSet>(s).Open();
                else
                    as<TScriptDataSet>(s).Close();
            });
    b.method(QStringLiteral("procedure Open"), [](Object &s, Args &) {
        as<TScriptDataSet>(s).Open();
        return none();
    });
    b.method(QStringLiteral("procedure Close"), [](Object &s, Args &) {
        as<TScriptDataSet>(s).Close();
        return none();
    });
    b.method(QStringLiteral("procedure Prepare"), [ds](Object &s, Args &) {
        // Prepare only forces Data(): it builds the own data set and applies the current select,
        // raising if no transaction is set.
        ds(s);
        return none();
    });
    for (const auto &[decl, fn] :
         {move("procedure First", [](fb::DataSet &d) { return d.first(); }),
          move("procedure Next", [](fb::DataSet &d) { return d.next(); }),
          move("procedure Prior", [](fb::DataSet &d) { return d.prior(); }),
          move("procedure Last", [](fb::DataSet &d) { return d.last(); })})
        b.method(decl, fn);
    b.property(QStringLiteral("property Eof: Boolean"), [ds](Object &s, Args &) {
        fb::DataSet &d = ds(s);
        // True when closed, at the end, or with no current row.
        return Value(!d.isOpen() || d.eof() || d.currentRow() < 0);
    });
    b.property(QStringLiteral("property Bof: Boolean"), [ds](Object &s, Args &) {
        fb::DataSet &d = ds(s);
        // True on row index 0, before any row, or when closed.
        return Value(!d.isOpen() || d.currentRow() <= 0);
    });
    b.method(QStringLiteral("function IsEmpty: Boolean"), [ds](Object &s, Args &) {
        fb::DataSet &d = ds(s);
        return Value(!d.isOpen() || d.isEmpty());
    });
    b.method(QStringLiteral("procedure FetchAll"), [ds](Object &s, Args &) {
        fb::DataSet &d = ds(s);
        if (d.isOpen())
            d.fetchAll();
        return none();
    });
    b.property(QStringLiteral("property RecordCount: Integer"), [ds](Object &s, Args &) {
        fb::DataSet &d = ds(s);
        // Rows the data set counts so far; 0 when closed.
        return Value(int64_t(d.isOpen() ? d.rowCount() : 0));
    });
    b.property(
            QStringLiteral("property RecNo: Integer"),
            [ds](Object &s, Args &) {
                fb::DataSet &d = ds(s);
                // 1-based: row index 0 reads as 1, and 0 means closed.
                return Value(int64_t(d.isOpen() ? d.currentRow() + 1 : 0));
            },
            [ds](Object &s, Args &, const Value &v) {
                // Writing RecNo 5 selects row index 4; if that fails, the message uses the 1-based
                // 5.
                if (!ds(s).setCurrentRow(int(v.toInt() - 1)))
                    throw LxError(QStringLiteral("Record %1 not found").arg(v.toInt()));
            });
    for (const char *name : {"FN", "FieldByName"})
        b.method(QStringLiteral("function %1(const FieldName: string): TField")
                         .arg(QLatin1String(name)),
                 [field](Object &s, Args &a) { return field(s, a[0].toString()); });
    b.method(QStringLiteral("function FindField(const FieldName: string): TField"),
             [field](Object &s, Args &a) {
                 fb::DataSet &d = as<TScriptDataSet>(s).Data();
                 // FindField returns nil when closed or when the name is unknown, where
                 // FieldByName would raise.
                 if (!d.isOpen() || d.fieldIndex(a[0].toString()) < 0)
                     return Value::nil();
                 return field(s, a[0].toString());
             });
    b.property(QStringLiteral("property FieldCount: Integer"), [ds](Object &s, Args &) {
        fb::DataSet &d = ds(s);
        return Value(int64_t(d.isOpen() ? d.fieldCount() : 0));
    });
    b.property(QStringLiteral("property FieldValues[const FieldName: string]: Variant; default"),
               [ds](Object &s, Args &i) {
                   // Reads the data set directly, without the open and current-row check that
                   // TField.Value makes.
                   return script::fromQVariant(ds(s).fieldValue(i[0].toString()));
               });
    for (const char *name : {"PN", "ParamByName"})
        b.method(QStringLiteral("function %1(const ParamName: string): TFIBDataSetParam")
                         .arg(QLatin1String(name)),
                 [param](Object &s, Args &a) { return param(s, a[0].toString()); });
    b.property(QStringLiteral("property Params: TFIBDataSetParams"), [&e](Object &s, Args &) {
        return e.wrap(&as<TScriptDataSet>(s).Params(), QStringLiteral("TFIBDataSetParams"));
    });
    b.property(QStringLiteral("property Conditions: TConditions"), [&e](Object &s, Args &) {
        return e.wrap(&as<TScriptDataSet>(s).Conditions(), QStringLiteral("TConditions"));
    });
    b.property(
            QStringLiteral("property DetailConditions: TDetailConditions"),
            [](Object &s, Args &) { return as<TScriptDataSet>(s).DetailConditions(); },
            [](Object &s, Args &, const Value &v) {
                // Assignment replaces the whole stored set value.
                as<TScriptDataSet>(s).DetailConditions() = v;
            });
    b.method(QStringLiteral("function Locate(const KeyFields: string; const KeyValues: Variant; "
                            "Options: Integer = 0): Boolean"),
             [ds](Object &s, Args &a) {
                 // Only the key fields and key values are passed to locate.
                 return Value(ds(s).locate(a[0].toString(), script::toQVariant(a[1])));
             });
    b.method(QStringLiteral("procedure Edit"), [ds](Object &s, Args &) {
        ds(s).edit();
        return none();
    });
    b.method(QStringLiteral("procedure Append"), [ds](Object &s, Args &) {
        ds(s).append();
        return none();
    });
    b.method(QStringLiteral("procedure Post"), [ds](Object &s, Args &) {
        ds(s).post();
        return none();
    });
    b.method(QStringLiteral("procedure Cancel"), [ds](Object &s, Args &) {
        ds(s).cancel();
        return none();
    });
    b.method(QStringLiteral("procedure Delete"), [ds](Object &s, Args &) {
        ds(s).deleteCurrent();
        return none();
    });
}

} // namespace

void RegisterDataSetClasses(script::Engine &engine)
{
    // Enums are registered before the sets that name them as their element type.
    engine.addEnum(QStringLiteral("TpFIBQueryOption"),
                   {QStringLiteral("qoStartTransaction"),
                    QStringLiteral("qoAutoCommit"),
                    QStringLiteral("qoTrimCharFields"),
                    QStringLiteral("qoNoForceIsNull"),
                    QStringLiteral("qoFreeHandleAfterExecute")});
    engine.addSet(QStringLiteral("TpFIBQueryOptions"), QStringLiteral("TpFIBQueryOption"));
    engine.addEnum(QStringLiteral("TDetailCondition"),
                   {QStringLiteral("dcForceOpen"),
                    QStringLiteral("dcIgnoreMasterClose"),
                    QStringLiteral("dcForceMasterRefresh"),
                    QStringLiteral("dcWaitEndMasterScroll")});
    engine.addSet(QStringLiteral("TDetailConditions"), QStringLiteral("TDetailCondition"));
    registerVar(engine, QStringLiteral("TField"));
    registerVar(engine, QStringLiteral("TFIBDataSetParam"));
    registerConditions(engine);
    registerParams(engine);
    registerDataSet(engine);

    // The handle by which host calls join the transaction (FillSelectedList, Journal); 0 while
    // it is not active.
    if (script::ClassInfo *transaction = engine.classInfo(QStringLiteral("TpFIBTransaction")))
        script::ClassBuilder(engine, transaction)
                .property(QStringLiteral("property Handle: Integer"), [](Object &s, Args &) {
                    return Value(int64_t(as<TScriptTransaction>(s).Transaction().handle()));
                });
}

} // namespace scriptdb
