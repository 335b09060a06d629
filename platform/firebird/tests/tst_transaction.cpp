// Transactions on one connection, adoption of a transaction by its integer handle, and the
// end action of transactions nobody ended.

#include <velmfb/dataset.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/testing/testdatabase.h>
#include <velmfb/transaction.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

int countRows(fb::Transaction &tr)
{
    return fb::Query::scalar(tr, "select count(*) from T").toInt();
}

// Every test gets a fresh database holding an empty table T; ID is the primary key, so inserting
// the same ID twice fails.
class TransactionTest : public ::testing::Test
{
protected:
    void SetUp() override { db.run("create table T (ID integer not null primary key)"); }
    fb::TestDatabase db;
};

} // namespace

// Trace: a and b each insert one row and, being read committed, see only their own (1 each). After
// a's commitRetaining, b sees 2. After b rolls back, a sees only its own committed row (1).
TEST_F(TransactionTest, TwoTransactionsSeeOnlyTheirOwnRowsUntilCommitRetaining)
{
    fb::Transaction a(db.database());
    fb::Transaction b(db.database());
    fb::Query::run(a, "insert into T values (1)");
    fb::Query::run(b, "insert into T values (2)");
    EXPECT_EQ(countRows(a), 1);
    EXPECT_EQ(countRows(b), 1);
    // Taken before commitRetaining, to show that retaining keeps the same registry entry.
    const int handle = a.handle();
    a.commitRetaining();
    EXPECT_TRUE(a.isActive());
    EXPECT_EQ(a.handle(), handle); // retaining keeps the same transaction
    EXPECT_EQ(countRows(b), 2);    // read committed sees a's row now
    b.rollback();
    EXPECT_FALSE(b.isActive());
    EXPECT_EQ(countRows(a), 1);
}

TEST_F(TransactionTest, SnapshotDoesNotSeeLaterCommits)
{
    fb::Transaction snapshot(db.database());
    // setSnapshot only changes the options, so it must come before start() to take effect.
    snapshot.setSnapshot(true);
    snapshot.start();
    // The first read fixes the snapshot's view, with zero rows.
    EXPECT_EQ(countRows(snapshot), 0);
    fb::Transaction writer(db.database());
    fb::Query::run(writer, "insert into T values (1)");
    writer.commit();
    EXPECT_EQ(countRows(snapshot), 0);
}

TEST_F(TransactionTest, AdoptedTransactionWritesIntoTheOwnersWorkAndNeverEndsIt)
{
    fb::Transaction owner(db.database());
    owner.start();
    {
        // Adopting needs a started owner: before start() the handle is 0, and 0 is never a live
        // handle.
        fb::Transaction adopted(db.database(), fb::Transaction::AdoptHandle, owner.handle());
        EXPECT_TRUE(adopted.isAdopted());
        fb::Query::run(adopted, "insert into T values (7)");
        // Only the owner may end the transaction; the adopter's calls throw instead of touching
        // it.
        EXPECT_THROW(adopted.commit(), fb::UsageError);
        EXPECT_THROW(adopted.rollback(), fb::UsageError);
    } // destroying the adopter leaves the owner's transaction alone
    ASSERT_TRUE(owner.isActive());
    EXPECT_EQ(countRows(owner), 1);
    // The adopter's row belongs to the owner's transaction, so a fresh transaction afterwards sees
    // nothing.
    owner.rollback(); // the adopted row goes with the owner's rollback
    fb::Transaction check(db.database());
    EXPECT_EQ(countRows(check), 0);
}

TEST_F(TransactionTest, StaleHandleIsAClearError)
{
    fb::Transaction owner(db.database());
    owner.start();
    const int handle = owner.handle();
    fb::Transaction adopted(db.database(), fb::Transaction::AdoptHandle, handle);
    // A non-retaining commit removes the handle and drops the shared state, so the adopter's weak
    // reference expires.
    owner.commit();
    // Used after the owner ended: an error, not a crash.
    EXPECT_FALSE(adopted.isActive());
    EXPECT_THROW(fb::Query::run(adopted, "insert into T values (1)"), fb::UsageError);
    // Adopting an ended or unknown handle.
    EXPECT_THROW(fb::Transaction(db.database(), fb::Transaction::AdoptHandle, handle),
                 fb::UsageError);
    // 0 is never issued as a handle, so adopting it always fails.
    EXPECT_THROW(fb::Transaction(db.database(), fb::Transaction::AdoptHandle, 0), fb::UsageError);
}

// The end action under test and the row count a fresh transaction must see afterwards: 1 after
// Commit, 0 after Rollback.
struct EndActionCase
{
    fb::EndAction action;
    int rowsAfter;
};

class EndActionTest : public TransactionTest, public ::testing::WithParamInterface<EndActionCase>
{};

// The destructor ends the active transaction by its end action.
TEST_P(EndActionTest, OwnerDestroyedWhileActive)
{
    {
        fb::Transaction tr(db.database());
        tr.setEndAction(GetParam().action);
        fb::Query::run(tr, "insert into T values (1)");
    }
    fb::Transaction check(db.database());
    EXPECT_EQ(countRows(check), GetParam().rowsAfter);
}

TEST_P(EndActionTest, IdleTimeout)
{
    fb::Transaction tr(db.database());
    tr.setEndAction(GetParam().action);
    // 50 ms; the timer runs on the event loop, so the loop below has to process events for it to
    // fire.
    tr.setIdleTimeout(50);
    bool timedOut = false;
    QObject::connect(&tr, &fb::Transaction::timedOut, [&] { timedOut = true; });
    // The insert starts the transaction, and starting arms the idle timer.
    fb::Query::run(tr, "insert into T values (1)");
    QElapsedTimer timer;
    timer.start();
    // Waits for at most 5 s, so a timer that never fires fails the test instead of hanging it.
    while (!timedOut && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(timedOut);
    EXPECT_FALSE(tr.isActive());
    fb::Transaction check(db.database());
    EXPECT_EQ(countRows(check), GetParam().rowsAfter);
}

INSTANTIATE_TEST_SUITE_P(Actions,
                         EndActionTest,
                         ::testing::Values(EndActionCase{fb::EndAction::Commit, 1},
                                           EndActionCase{fb::EndAction::Rollback, 0}));

TEST_F(TransactionTest, FailedCommitLeavesTheTransactionUsableForRollback)
{
    // A deferred check fails at commit: the unique constraint is checked per statement, so a
    // commit failure is made with a commit trigger.
    db.run("create exception E_NO 'commit refused';\n"
           "set term ^ ;\n"
           "create trigger TR_COMMIT on transaction commit as\n"
           "begin\n"
           "  if (exists(select * from T where ID = 13)) then exception E_NO;\n"
           "end^\n"
           "set term ; ^");
    fb::Transaction tr(db.database());
    fb::Query::run(tr, "insert into T values (13)");
    // The commit trigger raises E_NO because ID 13 exists; a refused commit keeps the transaction
    // active.
    EXPECT_THROW(tr.commit(), fb::Error);
    ASSERT_TRUE(tr.isActive());
    tr.rollback();
    EXPECT_FALSE(tr.isActive());
}

TEST_F(TransactionTest, DisconnectEndsOpenTransactionsAndStatementsFailCleanly)
{
    fb::Transaction tr(db.database());
    fb::Query q(tr, "select ID from T");
    q.execute();
    // After this the transaction must be inactive, and both the prepared statement and start()
    // must throw UsageError.
    db->disconnect();
    EXPECT_FALSE(tr.isActive());
    EXPECT_THROW(q.execute(), fb::UsageError);
    EXPECT_THROW(tr.start(), fb::UsageError);
}

// Trace: rows 1 and 2, then Inner and row 3; releasing Inner keeps row 3 inside Outer. Rolling
// back to Outer leaves only row 1, cancels the unposted append and returns the data set to Browse
// with one row.
TEST_F(TransactionTest, NamedSavepointsUndoOnlyTheWorkSinceThemAndReopenDataSets)
{
    fb::Transaction tr(db.database());
    fb::Query::run(tr, "insert into T values (1)");
    tr.setSavepoint("Outer");
    fb::Query::run(tr, "insert into T values (2)");
    fb::DataSet ds(tr);
    ds.setSelectSql("select ID from T order by ID");
    ds.open();
    ds.fetchAll();
    ASSERT_EQ(ds.rowCount(), 2);
    tr.setSavepoint("Inner");
    fb::Query::run(tr, "insert into T values (3)");
    tr.releaseSavepoint("Inner"); // kept, but still inside Outer
    ds.append();
    ds.setFieldValue("ID", 99); // an edit not yet posted goes with the rollback
    tr.rollbackToSavepoint("Outer");
    EXPECT_TRUE(tr.isActive());
    EXPECT_EQ(countRows(tr), 1);
    EXPECT_EQ(ds.state(), fb::DataSet::State::Browse);
    ds.fetchAll();
    EXPECT_EQ(ds.rowCount(), 1);
    EXPECT_EQ(ds.value(0, "ID").toInt(), 1);

    // Setting a name again moves the save point; a released one is gone.
    fb::Query::run(tr, "insert into T values (4)");
    // Moves Outer to after row 4, so rolling back removes only row 5 and leaves 2 rows.
    tr.setSavepoint("Outer");
    fb::Query::run(tr, "insert into T values (5)");
    tr.rollbackToSavepoint("Outer");
    EXPECT_EQ(countRows(tr), 2);
    tr.releaseSavepoint("Outer");
    // The name is valid and the transaction active, so the engine refuses the released save point
    // with an Error rather than a UsageError.
    EXPECT_THROW(tr.rollbackToSavepoint("Outer"), fb::Error);
    tr.commit();
    EXPECT_EQ(countRows(tr), 2);
}

TEST_F(TransactionTest, SavepointNamesAreIdentifiersAndNeedAnActiveTransaction)
{
    fb::Transaction tr(db.database());
    // Release and rollback need an active transaction and do not start one.
    EXPECT_THROW(tr.releaseSavepoint("A"), fb::UsageError);
    EXPECT_THROW(tr.rollbackToSavepoint("A"), fb::UsageError);
    // Each name fails the identifier check before anything is sent, including the one that tries
    // to append a statement.
    for (const char *bad : {"", "1A", "A B", "A; delete from T", "\"A\""})
        EXPECT_THROW(tr.setSavepoint(bad), fb::UsageError) << bad;
    // A valid name starts the transaction when it is not yet active.
    tr.setSavepoint("Clone_Point1"); // starts the transaction
    EXPECT_TRUE(tr.isActive());
}
