/*
 * Exposes the database layer in fb to scripts by registering script classes on an engine. Each
 * member is a lambda that casts the script object to its host type and forwards the call to
 * fb::Database, fb::Transaction, TScriptQuery or TSqlScripter. Objects built inside a query reach
 * the script through Engine::wrap by class name, so the strings passed to wrap must match the
 * names given to addClass. Field and parameter objects are views into their query: each read or
 * write goes back through TScriptQuery::Value or SetValue.
 */
#include "databaseclasses.h"

#include "scriptdatabase.h"
#include "scriptdataset.h"
#include "scriptquery.h"
#include "scriptsqlda.h"
#include "scriptsqlvar.h"
#include "scripttransaction.h"
#include "sqlscripter.h"

#include <lxlib/lxerror.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmscript/engine.h>
#include <velmscript/qobjectdispatch.h>

#include <QDateTime>
#include <QFile>

namespace scriptdb {

namespace {

using script::Args;
using script::Object;
using script::Value;

// Unchecked downcast: each lambda below assumes the object it receives is of the host type its
// class was registered for, and a wrong type is undefined behaviour rather than an error.
template<class T>
T &as(Object &o)
{
    return static_cast<T &>(o);
}

Value none()
{
    return Value();
}

// Reads the items of a script array argument and follows one Ref level, so a var parameter works
// too. A non-array value, or an array with no box, gives an empty list, which ExecWP then passes
// on as no values.
std::vector<Value> arrayItems(const Value &v0)
{
    const Value &v = v0.t == script::VType::Ref ? *v0.r : v0;
    if (v.t != script::VType::Array || !v.p)
        return {};
    return static_cast<script::ArrayBox *>(v.p)->items;
}

void registerDatabase(script::Engine &e)
{
    // The setter compares the wanted state with the current one, so setting True on an open
    // connection does not reconnect and setting False on a closed one does nothing.
    e.addClass(QStringLiteral("TpFIBDatabase"), QStringLiteral("TComponent"))
            .property(
                    QStringLiteral("property Connected: Boolean"),
                    [](Object &s, Args &) {
                        return Value(as<TScriptDatabase>(s).Database().isConnected());
                    },
                    [](Object &s, Args &, const Value &v) {
                        fb::Database &db = as<TScriptDatabase>(s).Database();
                        if (v.toBool() && !db.isConnected())
                            db.connect();
                        else if (!v.toBool() && db.isConnected())
                            db.disconnect();
                    })
            .property(QStringLiteral("property DBName: string"),
                      [](Object &s, Args &) {
                          return Value(as<TScriptDatabase>(s).Database().params().databaseName);
                      })
            .property(QStringLiteral("property DefaultTransaction: TpFIBTransaction"),
                      [](Object &s, Args &) {
                          TScriptTransaction *tr = as<TScriptDatabase>(s).DefaultTransaction();
                          // A database built without a default transaction yields nil here, and
                          // QueryValue and Execute then open transactions of their own.
                          return tr ? Value::object(tr) : Value::nil();
                      })
            .method(QStringLiteral("procedure Open"),
                    [](Object &s, Args &) {
                        fb::Database &db = as<TScriptDatabase>(s).Database();
                        // Open does nothing on a live connection, while Close calls disconnect
                        // without checking the state.
                        if (!db.isConnected())
                            db.connect();
                        return none();
                    })
            .method(QStringLiteral("procedure Close"),
                    [](Object &s, Args &) {
                        as<TScriptDatabase>(s).Database().disconnect();
                        return none();
                    })
            .method(QStringLiteral("function QueryValue(const SQL: string): Variant"),
                    [](Object &s, Args &a) {
                        auto &self = as<TScriptDatabase>(s);
                        // Inside the default transaction the value sees what the run wrote.
                        if (TScriptTransaction *tr = self.DefaultTransaction())
                            return script::fromQVariant(
                                    fb::Query::scalar(tr->Transaction(), a[0].toString()));
                        // Without a default transaction the query runs in a transaction of its
                        // own, started here and committed once the scalar is read; the value is
                        // converted after the commit from the copy kept in result.
                        fb::Transaction tr(self.Database());
                        tr.start();
                        const QVariant result = fb::Query::scalar(tr, a[0].toString());
                        tr.commit();
                        return script::fromQVariant(result);
                    })
            .method(QStringLiteral("procedure Execute(const SQL: string)"), [](Object &s, Args &a) {
                auto &self = as<TScriptDatabase>(s);
                // With a default transaction the statement joins it and is not committed here, so
                // its writes stay pending until the script or the host commits that transaction.
                if (TScriptTransaction *tr = self.DefaultTransaction()) {
                    fb::Query::run(tr->Transaction(), a[0].toString());
                    return none();
                }
                // Otherwise the statement gets a transaction of its own that is committed right
                // after it runs, so each such Execute call is committed separately.
                fb::Transaction tr(self.Database());
                tr.start();
                fb::Query::run(tr, a[0].toString());
                tr.commit();
                return none();
            });
}

void registerTransaction(script::Engine &e)
{
    // Shared accessor: given a member name, it first passes that name to RequireScriptControl. The
    // control methods and the Active setter therefore go through that check, while InTransaction
    // and the Active getter only read the state.
    auto tr = [](Object &s, const char *member = nullptr) -> fb::Transaction & {
        auto &self = as<TScriptTransaction>(s);
        if (member)
            self.RequireScriptControl(QString::fromLatin1(member));
        return self.Transaction();
    };
    e.addClass(QStringLiteral("TpFIBTransaction"), QStringLiteral("TComponent"))
            .property(QStringLiteral("property InTransaction: Boolean"),
                      [tr](Object &s, Args &) { return Value(tr(s).isActive()); })
            .property(
                    QStringLiteral("property Active: Boolean"),
                    [tr](Object &s, Args &) { return Value(tr(s).isActive()); },
                    [tr](Object &s, Args &, const Value &v) {
                        // Setting True uses ensureStarted, so an active transaction is left as it
                        // is; setting False commits rather than rolls back, and only when the
                        // transaction is active.
                        fb::Transaction &t = tr(s, "Active");
                        if (v.toBool())
                            t.ensureStarted();
                        else if (t.isActive())
                            t.commit();
                    })
            .method(QStringLiteral("procedure StartTransaction"),
                    [tr](Object &s, Args &) {
                        // Unlike the Active setter, StartTransaction calls start directly, so what
                        // happens on an already active transaction is left to fb::Transaction.
                        tr(s, "StartTransaction").start();
                        return none();
                    })
            .method(QStringLiteral("procedure Commit"),
                    [tr](Object &s, Args &) {
                        tr(s, "Commit").commit();
                        return none();
                    })
            .method(QStringLiteral("procedure CommitRetaining"),
                    [tr](Object &s, Args &) {
                        tr(s, "CommitRetaining").commitRetaining();
                        return none();
                    })
            .method(QStringLiteral("procedure Rollback"),
                    [tr](Object &s, Args &) {
                        tr(s, "Rollback").rollback();
                        return none();
                    })
            .method(QStringLiteral("procedure RollbackRetaining"), [tr](Object &s, Args &) {
                tr(s, "RollbackRetaining").rollbackRetaining();
                return none();
            });
}

void registerSqlVar(script::Engine &e)
{
    // Day zero of the numeric date values that scripts pass in; dateTime below counts from it.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // value and set route every property through the owning query, passing the var itself, so all
    // reads and writes go through the query rather than through the var.
    auto value = [](Object &s) {
        auto &var = as<TScriptSqlVar>(s);
        return var.Query().Value(var);
    };
    auto set = [](Object &s, const QVariant &v) {
        auto &var = as<TScriptSqlVar>(s);
        var.Query().SetValue(var, v);
    };
    // Turns a script date number (whole days, with a fraction for the time of day) into a
    // QDateTime. For example, 1.5 gives 1.5 * 86400000 = 129600000 ms, which is one day and twelve
    // hours after the epoch; the cast to qint64 drops any sub-millisecond part.
    auto dateTime = [](const Value &v) { return epoch.addMSecs(qint64(v.toFloat() * 86400000.0)); };
    auto b = e.addClass(QStringLiteral("TFIBXSQLVAR"));
    b.property(QStringLiteral("property Name: string"),
               [](Object &s, Args &) { return Value(as<TScriptSqlVar>(s).Name()); });
    b.property(
            QStringLiteral("property Value: Variant"),
            [value](Object &s, Args &) { return script::fromQVariant(value(s)); },
            [set](Object &s, Args &, const Value &v) { set(s, script::toQVariant(v)); });
    b.property(
            QStringLiteral("property AsVariant: Variant"),
            [value](Object &s, Args &) { return script::fromQVariant(value(s)); },
            [set](Object &s, Args &, const Value &v) { set(s, script::toQVariant(v)); });
    b.property(
            QStringLiteral("property AsString: string"),
            [value](Object &s, Args &) { return Value(value(s).toString()); },
            [set](Object &s, Args &, const Value &v) { set(s, v.toString()); });
    // One loop covers both names: qstrcmp is nonzero for AsInteger, giving type Integer, and zero
    // for AsInt64, giving Int64. Both read through toLongLong, and both write a qlonglong built
    // from v.toInt().
    for (const char *name : {"AsInteger", "AsInt64"}) {
        b.property(
                QStringLiteral("property %1: %2")
                        .arg(QLatin1String(name),
                             QLatin1String(qstrcmp(name, "AsInt64") ? "Integer" : "Int64")),
                [value](Object &s, Args &) { return Value(int64_t(value(s).toLongLong())); },
                [set](Object &s, Args &, const Value &v) { set(s, qlonglong(v.toInt())); });
    }
    for (const char *name : {"AsFloat", "AsDouble", "AsCurrency"}) {
        b.property(
                QStringLiteral("property %1: %2")
                        .arg(QLatin1String(name),
                             QLatin1String(qstrcmp(name, "AsCurrency") ? "Double" : "Currency")),
                [value](Object &s, Args &) { return Value(value(s).toDouble()); },
                [set](Object &s, Args &, const Value &v) { set(s, v.toFloat()); });
    }
    b.property(
            QStringLiteral("property AsBoolean: Boolean"),
            [value](Object &s, Args &) {
                // A string value counts as true only when, once trimmed, it is "1" or "true" in
                // any case: " TRUE " is true, while "yes" or "T" is false. Any other type uses
                // QVariant::toBool, and writing stores 1 or 0 as an integer.
                const QVariant v = value(s);
                return Value(
                        v.typeId() == QMetaType::QString
                                ? v.toString().trimmed() == QLatin1String("1")
                                          || v.toString().trimmed().compare(QLatin1String("true"),
                                                                            Qt::CaseInsensitive)
                                                     == 0
                                : v.toBool());
            },
            [set](Object &s, Args &, const Value &v) { set(s, qlonglong(v.toBool() ? 1 : 0)); });
    b.property(
            QStringLiteral("property AsDateTime: TDateTime"),
            [value](Object &s, Args &) {
                const QVariant v = value(s);
                // A null value reads as date 0, which is the epoch, not as nil; scripts use IsNull
                // to tell the two apart.
                return v.isNull() ? Value::date(0) : script::fromQVariant(v.toDateTime());
            },
            [set, dateTime](Object &s, Args &, const Value &v) { set(s, dateTime(v)); });
    // AsDate reads through toDate and writes only the date part of the converted number, so 2.75
    // stores the epoch plus two days and drops the 18 hours.
    b.property(
            QStringLiteral("property AsDate: TDateTime"),
            [value](Object &s, Args &) {
                const QVariant v = value(s);
                return v.isNull() ? Value::date(0) : script::fromQVariant(v.toDate());
            },
            [set, dateTime](Object &s, Args &, const Value &v) { set(s, dateTime(v).date()); });
    b.property(
            QStringLiteral("property AsTime: TDateTime"),
            [value](Object &s, Args &) {
                const QVariant v = value(s);
                // A QTime value is taken as it is; any other type goes through toDateTime, and a
                // value with no valid time gives 0.0. The result is a fraction of a day: 06:00
                // gives 21600000 / 86400000 = 0.25.
                const QTime t = v.typeId() == QMetaType::QTime ? v.toTime() : v.toDateTime().time();
                return Value::date(t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0.0);
            },
            [set, dateTime](Object &s, Args &, const Value &v) { set(s, dateTime(v).time()); });
    b.property(QStringLiteral("property IsNull: Boolean"),
               [value](Object &s, Args &) { return Value(value(s).isNull()); });
    // Clear stores a QVariant holding nullptr through the same query path as every other write.
    b.method(QStringLiteral("procedure Clear"), [set](Object &s, Args &) {
        set(s, QVariant::fromValue(nullptr));
        return none();
    });
    b.method(QStringLiteral("procedure LoadFromFile(const FileName: string)"),
             [set](Object &s, Args &a) {
                 // The whole file is read into memory and stored as a byte array. A file that
                 // cannot be opened raises LxError with Qt's error text, and nothing is written to
                 // the var.
                 QFile file(a[0].toString());
                 if (!file.open(QIODevice::ReadOnly))
                     throw LxError(QStringLiteral("Cannot open file \"%1\": %2")
                                           .arg(file.fileName(), file.errorString()));
                 set(s, file.readAll());
                 return none();
             });
    b.method(QStringLiteral("procedure SaveToFile(const FileName: string)"),
             [value](Object &s, Args &a) {
                 // The value is turned into bytes first. A failed open or a short write raises an
                 // error, and after a short write the file may already hold part of the data.
                 const QByteArray bytes = value(s).toByteArray();
                 QFile file(a[0].toString());
                 if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                     throw LxError(QStringLiteral("Cannot write file \"%1\": %2")
                                           .arg(file.fileName(), file.errorString()));
                 return none();
             });
}

void registerSqlDA(script::Engine &e)
{
    // Turns a var pointer into a TFIBXSQLVAR script object, or into nil for a null pointer. Only
    // FindParam can hit the nil case, because the other lookups pass the address of a reference.
    auto wrap = [&e](TScriptSqlVar *var) {
        return var ? e.wrap(var, QStringLiteral("TFIBXSQLVAR")) : Value::nil();
    };
    // Shared by ByName and ParamByName: both look up names in the list's own kind, so ParamByName
    // called on Fields finds a field.
    auto byName = [wrap](Object &s, Args &a) {
        auto &da = as<TScriptSqlDA>(s);
        return wrap(&da.Query().Var(da.VarKind(), a[0].toString()));
    };
    // The kind decides which name list the query gives: parameter names for Params and field names
    // otherwise. Count and Items both recompute this list on each call.
    auto names = [](TScriptSqlDA &da) {
        return da.VarKind() == TScriptSqlVar::Param ? da.Query().ParamNames()
                                                    : da.Query().FieldNames();
    };
    e.addClass(QStringLiteral("TFIBXSQLDA"))
            .property(QStringLiteral("property Count: Integer"),
                      [names](Object &s, Args &) {
                          return Value(int64_t(names(as<TScriptSqlDA>(s)).size()));
                      })
            .property(QStringLiteral("property Items[Index: Integer]: TFIBXSQLVAR; default"),
                      [names, wrap](Object &s, Args &i) {
                          auto &da = as<TScriptSqlDA>(s);
                          const QStringList all = names(da);
                          const int64_t index = i[0].toInt();
                          // Indices run from 0 to Count - 1; with three names, index 3 or -1
                          // raises "List index out of bounds".
                          if (index < 0 || index >= all.size())
                              throw LxError(
                                      QStringLiteral("List index out of bounds (%1)").arg(index));
                          return wrap(&da.Query().Var(da.VarKind(), all[int(index)]));
                      })
            .method(QStringLiteral("function ByName(const Name: string): TFIBXSQLVAR"), byName)
            .method(QStringLiteral("function ParamByName(const Name: string): TFIBXSQLVAR"), byName)
            .method(QStringLiteral("function FindParam(const Name: string): TFIBXSQLVAR"),
                    [wrap](Object &s, Args &a) {
                        auto &da = as<TScriptSqlDA>(s);
                        // FindParam differs from ByName by going through FindVar, which returns a
                        // pointer, so a null result reaches the script as nil instead of as an
                        // object.
                        return wrap(da.Query().FindVar(da.VarKind(), a[0].toString()));
                    });
}

void registerQuery(script::Engine &e, TScriptDatabase *defaultDatabase)
{
    // var and list hand vars and lists owned by the query to the script by wrapping their
    // addresses under the TFIBXSQLVAR and TFIBXSQLDA class names.
    auto var = [&e](Object &s, int kind, const QString &name) {
        return e.wrap(&as<TScriptQuery>(s).Var(kind, name), QStringLiteral("TFIBXSQLVAR"));
    };
    auto list = [&e](Object &s, int kind) {
        return e.wrap(&as<TScriptQuery>(s).List(kind), QStringLiteral("TFIBXSQLDA"));
    };
    // ExecQuery and Open share this lambda, so Open runs the statement in the same way as
    // ExecQuery.
    auto exec = [](Object &s, Args &) {
        as<TScriptQuery>(s).ExecQuery();
        return none();
    };
    e.addClass(QStringLiteral("TpFIBQuery"), QStringLiteral("TComponent"))
            .factory([defaultDatabase] { return new TScriptQuery(defaultDatabase); })
            .constructor(QStringLiteral("constructor Create(AOwner: TComponent)"))
            .property(QStringLiteral("property SQL: TStrings"),
                      [&e](Object &s, Args &) {
                          return e.wrap(&as<TScriptQuery>(s).Sql(), QStringLiteral("TStrings"));
                      })
            .property(
                    QStringLiteral("property Database: TpFIBDatabase"),
                    [](Object &s, Args &) {
                        TScriptDatabase *db = as<TScriptQuery>(s).Database();
                        return db ? Value::object(db) : Value::nil();
                    },
                    [](Object &s, Args &, const Value &v) {
                        // dynamic_cast turns nil, and any object that is not a TScriptDatabase,
                        // into a null pointer before it reaches SetDatabase.
                        as<TScriptQuery>(s).SetDatabase(
                                dynamic_cast<TScriptDatabase *>(v.toObject()));
                    })
            .property(
                    QStringLiteral("property Transaction: TpFIBTransaction"),
                    [](Object &s, Args &) {
                        TScriptTransaction *tr = as<TScriptQuery>(s).Transaction();
                        return tr ? Value::object(tr) : Value::nil();
                    },
                    [](Object &s, Args &, const Value &v) {
                        // Same rule as for Database: an object that is not a transaction reaches
                        // SetTransaction as null.
                        as<TScriptQuery>(s).SetTransaction(
                                dynamic_cast<TScriptTransaction *>(v.toObject()));
                    })
            .method(QStringLiteral("procedure Prepare"),
                    [](Object &s, Args &) {
                        as<TScriptQuery>(s).Prepare();
                        return none();
                    })
            .method(QStringLiteral("procedure ExecQuery"), exec)
            .method(QStringLiteral("procedure Open"), exec)
            .method(QStringLiteral("procedure ExecWP(const Values: array of Variant)"),
                    [](Object &s, Args &a) {
                        // Each array item is converted to a QVariant in order, and ExecWP receives
                        // them in that same order.
                        QVariantList values;
                        for (const Value &v : arrayItems(a[0]))
                            values << script::toQVariant(v);
                        as<TScriptQuery>(s).ExecWP(values);
                        return none();
                    })
            .method(QStringLiteral("function Next: TFIBXSQLDA"),
                    [list](Object &s, Args &) {
                        // Next advances the query first and then returns its field list, so the
                        // caller reads the new row's fields from the result.
                        as<TScriptQuery>(s).Next();
                        return list(s, TScriptSqlVar::Field);
                    })
            .method(QStringLiteral("procedure Close"),
                    [](Object &s, Args &) {
                        as<TScriptQuery>(s).Close();
                        return none();
                    })
            .property(QStringLiteral("property Eof: Boolean"),
                      [](Object &s, Args &) { return Value(as<TScriptQuery>(s).Eof()); })
            .property(QStringLiteral("property RecordCount: Integer"),
                      [](Object &s, Args &) {
                          return Value(int64_t(as<TScriptQuery>(s).RecordCount()));
                      })
            .property(QStringLiteral("property IsEmpty: Boolean"),
                      [](Object &s, Args &) { return Value(as<TScriptQuery>(s).IsEmpty()); })
            .property(QStringLiteral("property RowsAffected: Integer"),
                      [](Object &s, Args &) {
                          return Value(int64_t(as<TScriptQuery>(s).RowsAffected()));
                      })
            .property(QStringLiteral("property Params: TFIBXSQLDA"),
                      [list](Object &s, Args &) { return list(s, TScriptSqlVar::Param); })
            .property(QStringLiteral("property Fields: TFIBXSQLDA"),
                      [list](Object &s, Args &) { return list(s, TScriptSqlVar::Field); })
            .method(QStringLiteral("function FN(const FieldName: string): TFIBXSQLVAR"),
                    [var](Object &s, Args &a) {
                        // FN and FieldByName are aliases, as are PN and ParamByName; each pair
                        // calls Var with the same kind.
                        return var(s, TScriptSqlVar::Field, a[0].toString());
                    })
            .method(QStringLiteral("function FieldByName(const FieldName: string): TFIBXSQLVAR"),
                    [var](Object &s, Args &a) {
                        return var(s, TScriptSqlVar::Field, a[0].toString());
                    })
            .method(QStringLiteral("function PN(const ParamName: string): TFIBXSQLVAR"),
                    [var](Object &s, Args &a) {
                        return var(s, TScriptSqlVar::Param, a[0].toString());
                    })
            .method(QStringLiteral("function ParamByName(const ParamName: string): TFIBXSQLVAR"),
                    [var](Object &s, Args &a) {
                        return var(s, TScriptSqlVar::Param, a[0].toString());
                    });
}

void registerScripter(script::Engine &e)
{
    e.addClass(QStringLiteral("TpFIBScriptParser"))
            .property(QStringLiteral("property StatementCount: Integer"),
                      [](Object &s, Args &) {
                          // The parser object reaches its scripter through owner, so the count and
                          // the statement list are asked of the scripter on every read.
                          auto &p = as<TSqlScripter::ParserObject>(s);
                          return Value(int64_t(p.owner.Statements().size()));
                      })
            .property(QStringLiteral("property Statements[Index: Integer]: string"),
                      [](Object &s, Args &i) {
                          auto &p = as<TSqlScripter::ParserObject>(s);
                          const auto statements = p.owner.Statements();
                          const int64_t index = i[0].toInt();
                          // The index is compared as int64_t against the size, so a negative index
                          // raises an error before the size_t cast below could wrap it.
                          if (index < 0 || index >= int64_t(statements.size()))
                              throw LxError(
                                      QStringLiteral("List index out of bounds (%1)").arg(index));
                          return Value(statements[size_t(index)].text);
                      });
    e.addClass(QStringLiteral("TpFIBScripter"), QStringLiteral("TComponent"))
            .property(QStringLiteral("property Script: TStrings"),
                      [&e](Object &s, Args &) {
                          // Script is handed out as a TStrings wrapper around the scripter's own
                          // list, so edits made by the script change what ValidateScript and
                          // ExecuteScript work on.
                          return e.wrap(&as<TSqlScripter>(s).Script(), QStringLiteral("TStrings"));
                      })
            .property(
                    QStringLiteral("property Terminator: string"),
                    [](Object &s, Args &) { return Value(as<TSqlScripter>(s).Terminator()); },
                    [](Object &s, Args &, const Value &v) {
                        as<TSqlScripter>(s).SetTerminator(v.toString());
                    })
            .property(QStringLiteral("property Parser: TpFIBScriptParser"),
                      [&e](Object &s, Args &) {
                          return e.wrap(&as<TSqlScripter>(s).Parser(),
                                        QStringLiteral("TpFIBScriptParser"));
                      })
            .method(QStringLiteral("function ValidateScript: Boolean"),
                    [](Object &s, Args &) { return Value(as<TSqlScripter>(s).ValidateScript()); })
            .method(QStringLiteral("procedure ExecuteScript"), [](Object &s, Args &) {
                as<TSqlScripter>(s).ExecuteScript();
                return none();
            });
}

} // namespace

// Registers every class in this file and then the data set classes; the default database reaches
// only TpFIBQuery's factory.
void RegisterDatabaseClasses(script::Engine &engine, TScriptDatabase *defaultDatabase)
{
    registerDatabase(engine);
    registerTransaction(engine);
    registerSqlVar(engine);
    registerSqlDA(engine);
    registerQuery(engine, defaultDatabase);
    registerScripter(engine);
    RegisterDataSetClasses(engine);
}

} // namespace scriptdb
