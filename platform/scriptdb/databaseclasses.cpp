#include "databaseclasses.h"

#include "scriptdatabase.h"
#include "scriptquery.h"
#include "scriptsqlvar.h"
#include "scripttransaction.h"
#include "sqlscripter.h"

#include <lxlib/lxerror.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmscript/engine.h>
#include <velmscript/qobjectdispatch.h>

#include <QFile>

namespace scriptdb {

namespace {

using script::Args;
using script::Object;
using script::Value;

template<class T>
T &as(Object &o)
{
    return static_cast<T &>(o);
}

Value none()
{
    return Value();
}

void registerDatabase(script::Engine &e)
{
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
            .method(QStringLiteral("procedure Open"),
                    [](Object &s, Args &) {
                        fb::Database &db = as<TScriptDatabase>(s).Database();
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
                        fb::Database &db = as<TScriptDatabase>(s).Database();
                        fb::Transaction tr(db);
                        tr.start();
                        const QVariant result = fb::Query::scalar(tr, a[0].toString());
                        tr.commit();
                        return script::fromQVariant(result);
                    })
            .method(QStringLiteral("procedure Execute(const SQL: string)"), [](Object &s, Args &a) {
                fb::Database &db = as<TScriptDatabase>(s).Database();
                fb::Transaction tr(db);
                tr.start();
                fb::Query::run(tr, a[0].toString());
                tr.commit();
                return none();
            });
}

void registerTransaction(script::Engine &e)
{
    auto tr = [](Object &s) -> fb::Transaction & {
        return as<TScriptTransaction>(s).Transaction();
    };
    e.addClass(QStringLiteral("TpFIBTransaction"), QStringLiteral("TComponent"))
            .property(QStringLiteral("property InTransaction: Boolean"),
                      [tr](Object &s, Args &) { return Value(tr(s).isActive()); })
            .property(
                    QStringLiteral("property Active: Boolean"),
                    [tr](Object &s, Args &) { return Value(tr(s).isActive()); },
                    [tr](Object &s, Args &, const Value &v) {
                        if (v.toBool())
                            tr(s).ensureStarted();
                        else if (tr(s).isActive())
                            tr(s).commit();
                    })
            .method(QStringLiteral("procedure StartTransaction"),
                    [tr](Object &s, Args &) {
                        tr(s).start();
                        return none();
                    })
            .method(QStringLiteral("procedure Commit"),
                    [tr](Object &s, Args &) {
                        tr(s).commit();
                        return none();
                    })
            .method(QStringLiteral("procedure CommitRetaining"),
                    [tr](Object &s, Args &) {
                        tr(s).commitRetaining();
                        return none();
                    })
            .method(QStringLiteral("procedure Rollback"),
                    [tr](Object &s, Args &) {
                        tr(s).rollback();
                        return none();
                    })
            .method(QStringLiteral("procedure RollbackRetaining"), [tr](Object &s, Args &) {
                tr(s).rollbackRetaining();
                return none();
            });
}

void registerSqlVar(script::Engine &e)
{
    auto value = [](Object &s) {
        auto &var = as<TScriptSqlVar>(s);
        return var.Query().Value(var);
    };
    auto set = [](Object &s, const QVariant &v) {
        auto &var = as<TScriptSqlVar>(s);
        var.Query().SetValue(var, v);
    };
    auto b = e.addClass(QStringLiteral("TFIBXSQLVAR"));
    b.property(QStringLiteral("property Name: string"),
               [](Object &s, Args &) { return Value(as<TScriptSqlVar>(s).Name()); });
    b.property(
            QStringLiteral("property Value: Variant"),
            [value](Object &s, Args &) { return script::fromQVariant(value(s)); },
            [set](Object &s, Args &, const Value &v) { set(s, script::toQVariant(v)); });
    b.property(
            QStringLiteral("property AsString: string"),
            [value](Object &s, Args &) { return Value(value(s).toString()); },
            [set](Object &s, Args &, const Value &v) { set(s, v.toString()); });
    b.property(
            QStringLiteral("property AsInteger: Integer"),
            [value](Object &s, Args &) { return Value(int64_t(value(s).toLongLong())); },
            [set](Object &s, Args &, const Value &v) { set(s, qlonglong(v.toInt())); });
    b.property(QStringLiteral("property IsNull: Boolean"),
               [value](Object &s, Args &) { return Value(value(s).isNull()); });
    b.method(QStringLiteral("procedure LoadFromFile(const FileName: string)"),
             [set](Object &s, Args &a) {
                 QFile file(a[0].toString());
                 if (!file.open(QIODevice::ReadOnly))
                     throw LxError(QStringLiteral("Cannot open file \"%1\": %2")
                                           .arg(file.fileName(), file.errorString()));
                 set(s, file.readAll());
                 return none();
             });
    b.method(QStringLiteral("procedure SaveToFile(const FileName: string)"),
             [value](Object &s, Args &a) {
                 const QByteArray bytes = value(s).toByteArray();
                 QFile file(a[0].toString());
                 if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                     throw LxError(QStringLiteral("Cannot write file \"%1\": %2")
                                           .arg(file.fileName(), file.errorString()));
                 return none();
             });
}

void registerQuery(script::Engine &e)
{
    auto var = [&e](Object &s, int kind, const QString &name) {
        return e.wrap(&as<TScriptQuery>(s).Var(kind, name), QStringLiteral("TFIBXSQLVAR"));
    };
    e.addClass(QStringLiteral("TpFIBQuery"), QStringLiteral("TComponent"))
            .factory([] { return new TScriptQuery; })
            .constructor(QStringLiteral("constructor Create(AOwner: TComponent)"))
            .property(QStringLiteral("property SQL: TStrings"),
                      [&e](Object &s, Args &) {
                          return e.wrap(&as<TScriptQuery>(s).Sql(), QStringLiteral("TStrings"));
                      })
            .property(
                    QStringLiteral("property Transaction: TpFIBTransaction"),
                    [&e](Object &s, Args &) {
                        TScriptTransaction *tr = as<TScriptQuery>(s).Transaction();
                        return tr ? Value::object(tr) : Value::nil();
                    },
                    [](Object &s, Args &, const Value &v) {
                        as<TScriptQuery>(s).SetTransaction(
                                dynamic_cast<TScriptTransaction *>(v.toObject()));
                    })
            .method(QStringLiteral("procedure ExecQuery"),
                    [](Object &s, Args &) {
                        as<TScriptQuery>(s).ExecQuery();
                        return none();
                    })
            .method(QStringLiteral("procedure Next"),
                    [](Object &s, Args &) {
                        as<TScriptQuery>(s).Next();
                        return none();
                    })
            .method(QStringLiteral("procedure Close"),
                    [](Object &s, Args &) {
                        as<TScriptQuery>(s).Close();
                        return none();
                    })
            .property(QStringLiteral("property Eof: Boolean"),
                      [](Object &s, Args &) { return Value(as<TScriptQuery>(s).Eof()); })
            .property(QStringLiteral("property RowsAffected: Integer"),
                      [](Object &s, Args &) {
                          return Value(int64_t(as<TScriptQuery>(s).RowsAffected()));
                      })
            .method(QStringLiteral("function FN(const FieldName: string): TFIBXSQLVAR"),
                    [var](Object &s, Args &a) {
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
                          auto &p = as<TSqlScripter::ParserObject>(s);
                          return Value(int64_t(p.owner.Statements().size()));
                      })
            .property(QStringLiteral("property Statements[Index: Integer]: string"),
                      [](Object &s, Args &i) {
                          auto &p = as<TSqlScripter::ParserObject>(s);
                          const auto statements = p.owner.Statements();
                          const int64_t index = i[0].toInt();
                          if (index < 0 || index >= int64_t(statements.size()))
                              throw LxError(
                                      QStringLiteral("List index out of bounds (%1)").arg(index));
                          return Value(statements[size_t(index)].text);
                      });
    e.addClass(QStringLiteral("TpFIBScripter"), QStringLiteral("TComponent"))
            .property(QStringLiteral("property Script: TStrings"),
                      [&e](Object &s, Args &) {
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

void RegisterDatabaseClasses(script::Engine &engine)
{
    registerDatabase(engine);
    registerTransaction(engine);
    registerSqlVar(engine);
    registerQuery(engine);
    registerScripter(engine);
}

} // namespace scriptdb
