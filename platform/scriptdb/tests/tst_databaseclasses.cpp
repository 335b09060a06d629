/*
 * Runs Pascal scripts against a test database to check the script database classes: the SQL script
 * runner and its hooks, statement parameters and fields including blobs and positional values, the
 * Connected property, Name and Tag, and a transaction the host controls. Each fixture registers
 * the classes on an engine, adds the host objects that the script reaches by name, and turns a
 * compile or runtime error into text, empty on success. Results are checked inside the script and,
 * through scalar, from a separate transaction that sees only committed data.
 */
#include <velmscriptdb/databaseclasses.h>
#include <velmscriptdb/scriptdatabase.h>
#include <velmscriptdb/scripttransaction.h>
#include <velmscriptdb/sqlscripter.h>

#include <velmfb/query.h>
#include <velmfb/testing/testdatabase.h>
#include <velmscript/engine.h>

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Reads in a fresh transaction of its own, so it sees only what other transactions have committed.
QVariant scalar(fb::TestDatabase &database, const QString &sql)
{
    fb::Transaction transaction(database.database());
    const QVariant value = fb::Query::scalar(transaction, sql);
    transaction.commit();
    return value;
}

// An engine with the database classes and the objects an update script gets.
class DatabaseClassesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scriptdb::RegisterDatabaseClasses(engine);
        engine.addObject(QStringLiteral("DB"), QStringLiteral("TpFIBDatabase"), &db);
        engine.addObject(QStringLiteral("Tran"), QStringLiteral("TpFIBTransaction"), &tran);
        engine.addObject(QStringLiteral("SQLScript"), QStringLiteral("TpFIBScripter"), &scripter);
        // Records each statement as the runner is about to execute it, with whitespace collapsed,
        // so tests can count and inspect what actually ran.
        scripter.SetBeforeStatement(
                [this](const fb::ScriptStatement &s) { executed << s.text.simplified(); });
        // Lets scripts build file paths inside the test database's folder.
        engine.addVariable(QStringLiteral("Folder"), QStringLiteral("string"), database.folder());
    }

    // Compiles and runs the script; the error text, or empty when it ran.
    QString run(const QString &source)
    {
        if (!engine.compile(source))
            return engine.compileError().text();
        if (engine.runMain() != script::Status::Ok)
            return engine.runtimeError().text();
        return {};
    }

    fb::TestDatabase database;
    // The members are built in declaration order. The database comes first, then the transaction,
    // and the script objects that hold references to them after that. The engine they are
    // registered on is declared after all of them, so it is destroyed first.
    fb::Transaction transaction{database.database()};
    scriptdb::TScriptDatabase db{database.database()};
    scriptdb::TScriptTransaction tran{transaction};
    scriptdb::TSqlScripter scripter{transaction};
    script::Engine engine;
    QStringList executed;
};

} // namespace

TEST_F(DatabaseClassesTest, TheScriptRunnerTakesSetTermAndCommits)
{
    // Three statements: the table, the procedure written with "^" as terminator, and the insert.
    // The two SET TERM lines change the terminator but are not counted or executed as statements.
    // The procedure returns 42, so the inserted and committed row must read 42.
    const QString error = run(QStringLiteral(R"(
begin
  SQLScript.Script.Text :=
    'create table T (A integer);' + #10 +
    'set term ^ ;' + #10 +
    'create procedure P returns (R integer) as begin R = 42; suspend; end^' + #10 +
    'set term ; ^' + #10 +
    'insert into T (A) select R from P;';
  if not SQLScript.ValidateScript then raise Exception.Create('invalid');
  if SQLScript.Parser.StatementCount <> 3 then raise Exception.Create('count');
  SQLScript.ExecuteScript;
  Tran.Commit;
  if DB.QueryValue('select A from T') <> 42 then raise Exception.Create('value');
end.)"));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(executed.size(), 3);
    // executed[1] is the procedure, which shows it was taken whole despite the semicolons in its
    // body.
    EXPECT_TRUE(executed[1].startsWith(QStringLiteral("create procedure P")));
}

TEST_F(DatabaseClassesTest, AFailingStatementRaisesInTheScript)
{
    // With the hook answering Raise, the database error surfaces as a script runtime error whose
    // text names the missing table.
    scripter.SetOnError([](const fb::ScriptStatement &, const fb::Error &) {
        return fb::ScriptRunner::ErrorAction::Raise;
    });
    const QString error = run(QStringLiteral(R"(
begin
  SQLScript.Script.Text := 'insert into NO_SUCH_TABLE values (1);';
  SQLScript.ExecuteScript;
end.)"));
    EXPECT_TRUE(error.contains(QStringLiteral("NO_SUCH_TABLE"))) << error.toStdString();
}

TEST_F(DatabaseClassesTest, ABlobParameterLoadsFromAndSavesToAFile)
{
    database.run(QStringLiteral("create table B (ID integer, DATA blob sub_type 0)"));
    QFile in(database.folder() + QStringLiteral("/in.bin"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // The literal holds 19 characters, and the size of 20 takes in its terminating zero as well.
    // The file therefore has an embedded zero byte, a 0xff byte and a trailing zero byte, and any
    // text conversion or cut at a zero would break the exact comparison at the end.
    const QByteArray bytes("PK\x03\x04 binary \x00\xff data", 20);
    in.write(bytes);
    in.close();
    const QString error = run(QStringLiteral(R"(
var Q: TpFIBQuery;
begin
  Q := TpFIBQuery.Create(nil);
  try
    Q.Transaction := Tran;
    Q.SQL.Text := 'insert into B (ID, DATA) values (1, :DATA)';
    Q.ParamByName('DATA').LoadFromFile(Folder + '/in.bin');
    Q.ExecQuery;
    Q.SQL.Text := 'select DATA from B where ID = 1';
    Q.ExecQuery;
    if Q.Eof then raise Exception.Create('no row');
    Q.FN('DATA').SaveToFile(Folder + '/out.bin');
    Q.Close;
    Tran.Commit;
  finally
    Q.Free;
  end;
end.)"));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QFile out(database.folder() + QStringLiteral("/out.bin"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), bytes);
}

TEST_F(DatabaseClassesTest, ConnectedOpensAndClosesTheConnection)
{
    // Starts with the connection closed, so setting Connected in the script must open it; the
    // check after the run confirms it stayed open.
    database->disconnect();
    const QString error = run(QStringLiteral(R"(
begin
  if DB.Connected then raise Exception.Create('connected');
  DB.Connected := True;
  if DB.QueryValue('select 1 from RDB$DATABASE') <> 1 then raise Exception.Create('value');
end.)"));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(database->isConnected());
}

// Every database class descends from TComponent, so each keeps the Name and Tag a script gives it.
TEST_F(DatabaseClassesTest, EveryComponentKeepsItsNameAndTag)
{
    const QString error = run(QStringLiteral(R"(
var Q: TpFIBQuery;
begin
  Q := TpFIBQuery.Create(nil);
  Q.Name := 'Students'; Q.Tag := 7;
  DB.Name := 'Base'; DB.Tag := 1;
  Tran.Name := 'Work'; Tran.Tag := 2;
  SQLScript.Name := 'Upgrade'; SQLScript.Tag := 3;
  if (Q.Name <> 'Students') or (Q.Tag <> 7) or (DB.Name <> 'Base') or (DB.Tag <> 1)
     or (Tran.Name <> 'Work') or (Tran.Tag <> 2) or (SQLScript.Name <> 'Upgrade')
     or (SQLScript.Tag <> 3) then
    raise Exception.Create('lost');
  Q.Free;
end.)"));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST_F(DatabaseClassesTest, AStatementCountsItsRowsAndTakesItsValuesByPosition)
{
    database.run(QStringLiteral("create table P (ID integer, NAME varchar(20), D date, "
                                "F double precision, B smallint)"));
    const QString error = run(QStringLiteral(R"(
var Q: TpFIBQuery;
  DA: TFIBXSQLDA;
begin
  Q := TpFIBQuery.Create(nil);
  try
    Q.Transaction := Tran;
    Q.SQL.Text := 'insert into P (ID, NAME, D, F, B) values (:ID, :NAME, :D, :F, :B)';
    if Q.Params.Count <> 5 then raise Exception.Create('params ' + IntToStr(Q.Params.Count));
    if Q.Params[1].Name <> 'NAME' then raise Exception.Create('param name');
    if Q.Params.FindParam('NOPE') <> nil then raise Exception.Create('found NOPE');
    Q.ExecWP([1, 'один', EncodeDate(2026, 3, 15), 1.5, 1]);
    Q.PN('ID').AsInteger := 2;
    Q.PN('NAME').AsString := 'два';
    Q.PN('D').AsDate := EncodeDate(2026, 9, 1);
    Q.PN('F').AsFloat := 2.25;
    Q.PN('B').AsBoolean := False;
    Q.ExecQuery;
    Q.SQL.Text := 'select ID, NAME, D, F, B from P where ID > :ID order by ID';
    Q.ExecWP([5]);
    if not Q.IsEmpty then raise Exception.Create('not empty');
    if Q.RecordCount <> 0 then raise Exception.Create('count of none');
    Q.ExecWP([0]);
    if Q.IsEmpty then raise Exception.Create('empty');
    if Q.Fields.Count <> 5 then raise Exception.Create('fields');
    if Q.FN('D').AsDate <> EncodeDate(2026, 3, 15) then raise Exception.Create('date');
    if not Q.FN('B').AsBoolean then raise Exception.Create('boolean');
    DA := Q.Next;
    if DA.ByName('NAME').AsString <> 'два' then raise Exception.Create('next row');
    if Q.FN('F').AsDouble <> 2.25 then raise Exception.Create('float');
    if Q.FN('B').AsBoolean then raise Exception.Create('false');
    Q.Next;
    if not Q.Eof then raise Exception.Create('eof');
    if Q.RecordCount <> 2 then raise Exception.Create('count ' + IntToStr(Q.RecordCount));
    Q.Close;
    Tran.Commit;
  finally
    Q.Free;
  end;
end.)"));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Two rows are in the table, counted from a separate transaction, so Tran.Commit in the script
    // really committed them.
    EXPECT_EQ(scalar(database, QStringLiteral("select count(*) from P")).toInt(), 2);
}

TEST_F(DatabaseClassesTest, TooManyValuesForExecWPRaise)
{
    database.run(QStringLiteral("create table P (ID integer)"));
    const QString error = run(QStringLiteral(R"(
var Q: TpFIBQuery;
begin
  Q := TpFIBQuery.Create(nil);
  Q.Transaction := Tran;
  Q.SQL.Text := 'insert into P (ID) values (:ID)';
  Q.ExecWP([1, 2]);
end.)"));
    // Two values for one parameter raise an error whose text names ExecWP.
    EXPECT_TRUE(error.contains(QStringLiteral("ExecWP"))) << error.toStdString();
}

// The confirmation of an order: the script's statements run in the host's transaction by
// default, and only the host ends it.
class HostTransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database.run(QStringLiteral("create table T (A integer)"));
        // Passing the database here makes statements that are given no transaction run in the
        // database's default transaction, the one the host controls.
        scriptdb::RegisterDatabaseClasses(engine, &db);
        engine.addObject(QStringLiteral("DB"), QStringLiteral("TpFIBDatabase"), &db);
    }
    QString run(const QString &source)
    {
        if (!engine.compile(source))
            return engine.compileError().text();
        if (engine.runMain() != script::Status::Ok)
            return engine.runtimeError().text();
        return {};
    }

    fb::TestDatabase database;
    fb::Transaction transaction{database.database()};
    // Built host-controlled; declared before db because db holds its address.
    scriptdb::TScriptTransaction tran{transaction, true};
    scriptdb::TScriptDatabase db{database.database(), &tran};
    script::Engine engine;
};

TEST_F(HostTransactionTest, AStatementRunsInTheHostsTransactionUntilTheHostEndsIt)
{
    const QString error = run(QStringLiteral(R"(
var Q: TpFIBQuery;
begin
  Q := TpFIBQuery.Create(nil);
  Q.SQL.Text := 'insert into T (A) values (7)';
  Q.ExecQuery;
  if DB.QueryValue('select count(*) from T') <> 1 then raise Exception.Create('not seen');
  Q.Free;
end.)"));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(transaction.isActive());
    // A separate transaction sees none of it while the host's transaction is still open, and none
    // after the host rolls it back, so nothing the script did was committed.
    EXPECT_EQ(scalar(database, QStringLiteral("select count(*) from T")).toInt(), 0);
    transaction.rollback();
    EXPECT_EQ(scalar(database, QStringLiteral("select count(*) from T")).toInt(), 0);
}

TEST_F(HostTransactionTest, TheScriptCannotEndTheHostsTransaction)
{
    // Each of these members must raise, with the member's name in the message. The same engine
    // compiles and runs each short script in turn.
    for (const char *call : {"Commit", "Rollback", "StartTransaction", "CommitRetaining"}) {
        const QString error = run(QStringLiteral(R"(
begin
  DB.DefaultTransaction.%1;
end.)")
                                          .arg(QLatin1String(call)));
        EXPECT_TRUE(error.contains(QLatin1String(call))) << call << ": " << error.toStdString();
    }
}
