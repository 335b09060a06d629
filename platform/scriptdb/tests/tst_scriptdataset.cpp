/*
 * Runs Pascal scripts against a five-row table to check the script data set class. It covers a
 * data set the script creates, with parameters, fetching and named conditions, and a data set the
 * host owns and only lends to the script. Each script writes what it reads to the captured output,
 * or raises, and run returns the error text, empty on success. The misuse cases check that errors
 * reach the script as messages: a missing transaction, an unknown field, a field used after its
 * data set is freed, and a duplicate condition name.
 */
#include <velmscriptdb/databaseclasses.h>
#include <velmscriptdb/scriptdataset.h>
#include <velmscriptdb/scripttransaction.h>

#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/testing/testdatabase.h>
#include <velmscript/engine.h>

#include <gtest/gtest.h>

namespace {

// An engine with the database classes, the transaction "Tran" and a host data set "dsHost"
// over a table of five rows.
class ScriptDataSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database.run("create table T (ID integer not null primary key, NAME varchar(20), "
                     "SCORE numeric(5,2))");
        database.run("insert into T values (1, 'one', 10.5)");
        database.run("insert into T values (2, 'two', 20)");
        database.run("insert into T values (3, 'three', 30.25)");
        // Row 4 has a null SCORE, which the first test prints as "-".
        database.run("insert into T values (4, 'four', null)");
        database.run("insert into T values (5, 'five', 50)");
        scriptdb::RegisterDatabaseClasses(engine);
        engine.addObject(QStringLiteral("Tran"), QStringLiteral("TpFIBTransaction"), &tran);
        // The host data set is opened before the script runs, so the script reads rows already
        // there.
        host.setSelectSql(QStringLiteral("select ID, NAME from T order by ID"));
        host.open();
        engine.addObject(QStringLiteral("dsHost"), QStringLiteral("TpFIBDataSet"), &hostScript);
        // Everything the script passes to Write is appended here for the tests to compare.
        engine.setOutput([this](const QString &s) { output += s; });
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
    fb::Transaction transaction{database.database()};
    fb::DataSet host{transaction};
    scriptdb::TScriptTransaction tran{transaction};
    scriptdb::TScriptDataSet hostScript{host};
    script::Engine engine;
    QString output;
};

} // namespace

TEST_F(ScriptDataSetTest, AScriptReadsItsDataSetWithParamsAndConditions)
{
    const QString error = run(QStringLiteral(R"(
var ds: TpFIBDataSet;
begin
  ds := TpFIBDataSet.Create(nil);
  try
    ds.Transaction := Tran;
    ds.SelectSQL.Text := 'select ID, NAME, SCORE from T where ID >= :FROMID order by ID';
    ds.PN('FROMID').AsInteger := 2;
    ds.Open;
    ds.FetchAll;
    Write(IntToStr(ds.RecordCount) + ':' + IntToStr(ds.Params.Count) + ';');
    while not ds.Eof do begin
      if ds.FN('SCORE').IsNull then Write('-') else Write(FloatToStr(ds.FN('SCORE').AsFloat));
      Write(ds.FN('NAME').AsString + ',');
      ds.Next;
    end;
    ds.Close;
    ds.Conditions.AddCondition('EVEN', 'mod(ID, 2) = 0', True);
    ds.Conditions.AddCondition('OFF', 'ID = 99', False);
    ds.Conditions.Apply;
    ds.Open;
    ds.FetchAll;
    Write(';' + IntToStr(ds.RecordCount) + ':' + ds.FN('NAME').AsString);
    if not ds.Conditions.Applied then raise Exception.Create('not applied');
  finally
    ds.Free;
  end;
end.)"));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // FROMID 2 keeps rows 2 to 5, so 4 records and 1 parameter. The scores print as 20, 30.25, "-"
    // for the null and 50. With the EVEN condition on and OFF off, rows 2 and 4 remain, and the
    // current row after Open is row 2, "two".
    EXPECT_EQ(output, QStringLiteral("4:1;20two,30.25three,-four,50five,;2:two"));
}

TEST_F(ScriptDataSetTest, AHostDataSetIsReadButNotRedirected)
{
    EXPECT_TRUE(run(QStringLiteral(R"(
begin
  dsHost.First;
  dsHost.Next;
  Write(dsHost.FN('NAME').AsString + IntToStr(dsHost.RecNo));
end.)"))
                        .isEmpty());
    // First then Next lands on the second row, and RecNo counts from 1, hence "two2".
    EXPECT_EQ(output, QStringLiteral("two2"));
    const QString error = run(QStringLiteral("begin dsHost.Transaction := Tran; end."));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be changed"))) << error.toStdString();
    // The refused change leaves the host's data set open.
    EXPECT_TRUE(host.isOpen());
}

TEST_F(ScriptDataSetTest, MisuseRaisesInTheScript)
{
    const struct
    {
        const char *script;
        const char *message;
    } cases[] = {
            {"var ds: TpFIBDataSet; begin ds := TpFIBDataSet.Create(nil); "
             "ds.SelectSQL.Text := 'select 1 from RDB$DATABASE'; ds.Open; end.",
             "Transaction not assigned"},
            {"begin dsHost.FN('NOSUCH').AsString; end.", "Field \"NOSUCH\" not found"},
            {"var ds: TpFIBDataSet; f: TField; begin ds := TpFIBDataSet.Create(nil); "
             "ds.Transaction := Tran; ds.SelectSQL.Text := 'select ID from T'; ds.Open; "
             "f := ds.FN('ID'); ds.Free; Write(f.AsString); end.",
             "freed"},
            {"var ds: TpFIBDataSet; begin ds := TpFIBDataSet.Create(nil); "
             "ds.Transaction := Tran; ds.SelectSQL.Text := 'select ID from T'; "
             "ds.Conditions.AddCondition('A', 'ID = 1', True); "
             "ds.Conditions.AddCondition('a', 'ID = 2', True); end.",
             "already exists"},
    };
    for (const auto &c : cases) {
        const QString error = run(QString::fromUtf8(c.script));
        // Messages are matched as substrings, ignoring case.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message), Qt::CaseInsensitive))
                << c.script << " -> " << error.toStdString();
    }
}
