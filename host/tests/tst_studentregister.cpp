/*
 * Tests the student register's list commands against a real schema database, without a window.
 * SetUp points the registry at a temporary installation, copies the shipped field and rights
 * files, seeds the SYSDBA user and three students, logs in, loads the field repository and opens
 * the register. The tests cover the selection falling back to the current row, journaled delete
 * and archive runs, refused rights, rollback of a failed run, mode switches that reopen the list,
 * refresh keeping the position, and the order of names by language. The helpers ids and
 * journalChildren read committed data through transactions of their own, apart from the
 * register's.
 */
#include "hostfixture.h"
#include "studentregister.h"
#include "velmapplication.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmdm/tdmtesthooks.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/fieldutils.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The register's rules without a window: a logged-in data module, the shipped field
// repository and three students (by name: Иванов 101, Петров 102, Сидоров 103).
class StudentRegisterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Points the registry at the temporary database and options directory first, so the later
        // Login and LoadFieldsRep find this installation.
        m_registry.SetPersonalInstallation(m_db.path(), m_options.path());
        ASSERT_TRUE(
                QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/fields.xml"),
                            m_options.filePath("fields.xml")));
        // With the shipped rights the commands are checked as for a real user.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/../options/rights.cml"),
                                m_options.filePath("rights.cml")));
        // The SYSDBA row is what the Login call below authenticates against.
        m_db.run("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, PASSWD) values "
                 "(1, 'SYSDBA', 'U', 'bWFzdGVya2V5')");
        m_db.run("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, COURSE, OWNER) values "
                 "(101, 'Иванов Иван Иванович', '21', 2, 'SYSDBA')");
        // Only 102 sets ARCHIVE explicitly; 101 and 103 take the column default, which the tests
        // expect to count as not archived.
        m_db.run("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, COURSE, OWNER, ARCHIVE) values "
                 "(102, 'Петров Пётр Петрович', '22', 2, 'SYSDBA', 0)");
        m_db.run("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, COURSE, OWNER) values "
                 "(103, 'Сидоров Сидор Сидорович', '23', 2, 'SYSDBA')");
        // Any error the data module would show in a box becomes a test failure, and a refused
        // login dialog keeps the run from ever waiting on input.
        TDM::SetErrorBox([](const QString &message) { ADD_FAILURE() << message.toStdString(); });
        TDM::SetLoginDialog([](QString &, QString &) { return false; });
        ASSERT_TRUE(m_application.Login("SYSDBA", "masterkey", false));
        LoadFieldsRep(m_options.filePath("fields.xml"));
        // Built on the data module's database only after Login; ShowError collects the register's
        // messages in m_shown instead of showing them.
        m_register = std::make_unique<TStudentRegister>(*DM->DB());
        m_register->ShowError = [this](const QString &message) { m_shown << message; };
        m_register->Open(QStringLiteral("FIO,GROUPNUM,COURSE"), true, true);
    }

    void TearDown() override
    {
        // Releases the register before the field repository it was opened with is freed.
        m_register.reset();
        FreeFieldsRep();
    }

    // The where text is spliced into the SQL as is; the default lists the students not in the
    // archive, ordered by id so the lists compare stably.
    QStringList ids(const char *where = "ARCHIVE = 0")
    {
        fb::Transaction tr(m_db.database());
        fb::Query query(tr,
                        QString("select STUDENTID from STUDENTS where %1 order by 1").arg(where));
        query.execute();
        QStringList result;
        while (query.next())
            result << query.value(0).toString();
        tr.commit();
        return result;
    }

    // The texts of the journal rows under the one parent row with that text.
    QStringList journalChildren(const QString &parentText)
    {
        // Joins each journal row to its parent by PARENTID and checks, row by row, that the parent
        // belongs to the "Список" module; no matching parent gives an empty list.
        fb::Transaction tr(m_db.database());
        fb::Query query(tr,
                        "select C.ACTIONINFO, P.MODULENAME from JOURNAL_ACTIONS C "
                        "join JOURNAL_ACTIONS P on P.ID = C.PARENTID "
                        "where P.ACTIONINFO = ?TEXT order by 1");
        query.setParam("TEXT", parentText);
        query.execute();
        QStringList result;
        while (query.next()) {
            EXPECT_EQ(query.value(1).toString(), "Список");
            result << query.value(0).toString();
        }
        tr.commit();
        return result;
    }

    // Fetches every row first, so students past the first fetched batch are found too; an absent
    // id gives -1.
    int rowOf(qint64 id)
    {
        fb::DataSet *students = m_register->Students();
        // Without this, rowCount would cover only the rows fetched so far.
        students->fetchAll();
        for (int row = 0; row < students->rowCount(); ++row)
            if (students->value(row, "STUDENTID").toLongLong() == id)
                return row;
        return -1;
    }

    // Members are destroyed in reverse order, so the register and the application go before the
    // options directory and the database they use.
    TestRegistry m_registry;
    SchemaDatabase m_db;
    QTemporaryDir m_options;
    TVelmApplication m_application;
    std::unique_ptr<TStudentRegister> m_register;
    QStringList m_shown;
};

// The marks of a grid, as the window answers them.
class FixedSelection : public IRegisterSelection
{
public:
    // The marked rows handed back as is; cleared counts the ClearMarks calls.
    QList<int> rows;
    int cleared = 0;
    QList<int> SelectedRows() override { return rows; }
    int SelectedCount() override { return int(rows.size()); }
    void ClearMarks() override { ++cleared; }
};

TEST_F(StudentRegisterTest, WithoutMarksTheCurrentStudentIsTheSelection)
{
    // Names are ordered Иванов, Петров, Сидоров, so 102 is row 1; with no selection object the
    // current row stands in for the marks.
    ASSERT_TRUE(m_register->Locate(102));
    EXPECT_EQ(m_register->SelectedRows(), QList<int>{1});
    EXPECT_EQ(m_register->SelectedCount(), 1);
    FixedSelection marks;
    marks.rows = {0, 2};
    // Once marks are attached they win over the current row.
    m_register->SetSelection(&marks);
    EXPECT_EQ(m_register->SelectedRows(), QList<int>({0, 2}));
    EXPECT_EQ(m_register->SelectedCount(), 2);
    // One row names the student, several give a count, and no rows give an empty question.
    EXPECT_TRUE(m_register->SelectionQuestion("Удалить?", {1})
                        .endsWith("Студент: Петров Пётр Петрович"));
    EXPECT_TRUE(
            m_register->SelectionQuestion("Удалить?", {0, 2}).endsWith("Выделено студентов: 2"));
    EXPECT_TRUE(m_register->SelectionQuestion("Удалить?", {}).isEmpty());
    // Detached before marks goes out of scope, so the register keeps no pointer to it.
    m_register->SetSelection(nullptr);
}

TEST_F(StudentRegisterTest, DeleteAndArchiveWriteAParentJournalRowAndOneRowPerStudent)
{
    int cleared = 0;
    QObject::connect(m_register.get(), &TStudentRegister::MarksCleared, [&cleared] { ++cleared; });
    // Rows are looked up by id because deleting shifts the rows that follow.
    m_register->DeleteRows({rowOf(101), rowOf(103)});
    EXPECT_EQ(ids(), QStringList{"102"});
    EXPECT_EQ(journalChildren("Удаление студентов"),
              QStringList({"Иванов Иван Иванович", "Сидоров Сидор Сидорович"}));
    // Deleting must announce at least once that the marks are cleared.
    EXPECT_GE(cleared, 1);

    // After this the only live student is in the archive, so the default list is empty.
    m_register->MoveRowsToArchive({rowOf(102)}, true);
    EXPECT_EQ(ids("ARCHIVE = 1"), QStringList{"102"});
    EXPECT_EQ(journalChildren("Перемещение выделенных студентов в архив"),
              QStringList{"Петров Пётр Петрович"});
    EXPECT_TRUE(m_register->IsEmpty());
    // Switches to the archived list, where 102 is the only row, row 0.
    m_register->SetArchive(true);
    ASSERT_FALSE(m_register->IsEmpty());
    // The false flag moves the row out of the archive, with its own parent row in the journal.
    m_register->MoveRowsToArchive({0}, false);
    EXPECT_EQ(ids(), QStringList{"102"});
    EXPECT_EQ(journalChildren("Перемещение выделенных студентов из архива").size(), 1);
}

TEST_F(StudentRegisterTest, AUserWithoutTheRightChangesNothing)
{
    // The user becomes IVANOV, with all three commands known but none allowed, and the rights
    // marked loaded so rights.cml is not read again.
    TDMTestHooks::SetUserName(*DM, "IVANOV");
    TDMTestHooks::SetAllRights(
            *DM,
            {"actStudentListDeleteSelected", "actStudentListToArch", "actStudentListFromArch"});
    TDMTestHooks::SetAllowedRights(*DM, {});
    TDMTestHooks::SetRightsLoaded(*DM, true);
    // Both commands throw LxError before touching any row or writing the journal.
    EXPECT_THROW(m_register->DeleteRows({rowOf(101)}), LxError);
    EXPECT_THROW(m_register->MoveRowsToArchive({rowOf(102)}, true), LxError);
    EXPECT_EQ(ids(), QStringList({"101", "102", "103"}));
    EXPECT_TRUE(journalChildren("Удаление студентов").isEmpty());
}

TEST_F(StudentRegisterTest, AFailedRunIsRolledBackWhole)
{
    // The trigger refuses to delete 101, so the run over 101 and 102 fails part way.
    m_db.run("create exception E_KEEP 'This student is kept';\n"
             "set term ^;\n"
             "create trigger STUDENTS_KEEP for STUDENTS before delete as begin\n"
             "  if (old.STUDENTID = 101) then exception E_KEEP;\n"
             "end^\n"
             "set term ;^");
    m_register->Reopen(); // the trigger is seen by the register's transaction
    // Whatever the run had done, 102's deletion and the journal parent included, has to be undone
    // along with it.
    EXPECT_THROW(m_register->DeleteRows({rowOf(101), rowOf(102)}), std::exception);
    // A later command's commit leaves the failed run's rows and journal alone.
    m_register->MoveRowsToArchive({rowOf(103)}, true);
    EXPECT_EQ(ids(), QStringList({"101", "102"}));
    EXPECT_TRUE(journalChildren("Удаление студентов").isEmpty());
}

TEST_F(StudentRegisterTest, ModesReopenTheListAndForgetTheCount)
{
    int opened = 0;
    QObject::connect(m_register.get(), &TStudentRegister::Reopened, [&opened] { ++opened; });
    // The count is kept in CountResult until the list is reopened.
    m_register->CountRecords();
    EXPECT_EQ(m_register->CountResult(), 3);
    // In last-data mode the date is stored but not used: the list reopens once, the count goes
    // back to -1, and the query gets no CurDate parameter.
    m_register->SetStatusDate(QDate(2020, 9, 1)); // whatever the mode
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(m_register->CountResult(), -1);
    EXPECT_EQ(m_register->CurrentDate(), QDate::currentDate());
    EXPECT_FALSE(m_register->Students()->hasParam("CurDate"));

    // Switching to history mode reopens the list again and now binds the stored date as CurDate.
    m_register->SetLastData(false);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(m_register->Students()->hasParam("CurDate"));
    EXPECT_EQ(m_register->CurrentDate(), QDate(2020, 9, 1));

    // The sort set here lasts only until the next Open, which goes back to ordering by FIO.
    m_register->SortBy("GROUPNUM", false);
    EXPECT_EQ(m_register->Order(), "GROUPNUM");
    m_register->Open(m_register->Fields(), true, false);
    EXPECT_EQ(m_register->Order(), "FIO");
}

TEST_F(StudentRegisterTest, RefreshKeepsTheCurrentStudentWithoutAnnouncingAClose)
{
    ASSERT_TRUE(m_register->Locate(103));
    bool refreshingSeen = false;
    // Catches the list's reopening, to check that the refresh is flagged while it runs.
    QObject::connect(m_register->Students(), &fb::DataSet::afterOpen, [&] {
        refreshingSeen = m_register->IsRefreshing();
    });
    // Абрамов sorts before Иванов, so the new row moves every other row down by one.
    m_db.run("insert into STUDENTS (STUDENTID, FIO, OWNER) values (104, 'Абрамов Ян', 'SYSDBA')");
    m_register->Refresh();
    EXPECT_TRUE(refreshingSeen);
    // The current row stays on 103 even though its row number changed.
    EXPECT_EQ(m_register->Students()->fieldValue("STUDENTID").toLongLong(), 103);
    EXPECT_EQ(rowOf(104), 0);
}

// In history mode the list is read in the order of the current names, which the engine takes
// from an index, so the first screen does not wait for every student's name at the date; the
// names shown are those at the date.
TEST_F(StudentRegisterTest, HistoryModeShowsTheNamesAtTheDateInTheOrderOfTheCurrentOnes)
{
    // Сидоров was Абрамов until 2021.
    m_db.run("insert into HS_FIO (STUDENTID, BEGINDATE, FIO) values "
             "(103, '2015-09-01', 'Абрамов Сидор Сидорович')");
    // 2020-01-01 falls in the 2015 record, so 103 shows the older name at that date.
    m_db.run("insert into HS_FIO (STUDENTID, BEGINDATE, FIO) values "
             "(103, '2021-09-01', 'Сидоров Сидор Сидорович')");
    m_register->SetStatusDate(QDate(2020, 1, 1));
    m_register->SetLastData(false);
    EXPECT_EQ(m_register->Order(), "FIO");
    // The history query orders by the current name column S.FIO, so 103 stays last though its name
    // at the date sorts first.
    EXPECT_TRUE(m_register->Students()->selectSql().contains("order by S.FIO COLLATE PXW_CYRL"))
            << m_register->Students()->selectSql().toStdString();
    fb::DataSet *students = m_register->Students();
    students->fetchAll();
    QStringList names;
    for (int row = 0; row < students->rowCount(); ++row)
        names << students->value(row, "FIO").toString();
    EXPECT_EQ(names,
              QStringList(
                      {"Иванов Иван Иванович", "Петров Пётр Петрович", "Абрамов Сидор Сидорович"}));

    // Back in last-data mode the list is ordered by the name column itself.
    m_register->SetLastData(true);
    EXPECT_TRUE(m_register->Students()->selectSql().endsWith("order by FIO COLLATE PXW_CYRL"));
}

// Names come in the order of the interface's language in both modes: the database's own order
// would put Ё first and small letters after every capital.
TEST_F(StudentRegisterTest, NamesComeInTheOrderOfTheLanguage)
{
    m_db.run("insert into STUDENTS (STUDENTID, FIO, OWNER) values (104, 'Ёлкин Ян', 'SYSDBA')");
    m_db.run("insert into STUDENTS (STUDENTID, FIO, OWNER) values (105, 'елисеев Ян', 'SYSDBA')");
    m_db.run("insert into STUDENTS (STUDENTID, FIO, OWNER) values (106, 'Ігнатенко Ян', 'SYSDBA')");
    // Expected id orders: in ru lowercase е sorts with the capitals, Е before Ё and І after every
    // Russian letter; in uk І comes between И and П.
    const struct
    {
        const char *language;
        QList<qint64> ids;
    } cases[] = {
            {"ru", {105, 104, 101, 102, 103, 106}},
            {"uk", {105, 104, 101, 106, 102, 103}},
    };
    // The LANGUAGE environment variable is put back to this value after the loop.
    const QByteArray saved = qgetenv("LANGUAGE");
    for (const auto &c : cases) {
        for (const bool lastData : {true, false}) {
            SCOPED_TRACE(std::string(c.language) + (lastData ? " last data" : " history"));
            LxSelectLanguage(QString::fromLatin1(c.language));
            // A fresh register for each case, so the list is built under the language just
            // selected; the last one is left for TearDown to release.
            m_register = std::make_unique<TStudentRegister>(*DM->DB());
            m_register->Open(QStringLiteral("FIO,GROUPNUM,COURSE"), true, true);
            m_register->SetLastData(lastData);
            fb::DataSet *students = m_register->Students();
            students->fetchAll();
            QList<qint64> ids;
            for (int row = 0; row < students->rowCount(); ++row)
                ids << students->value(row, "STUDENTID").toLongLong();
            EXPECT_EQ(ids, c.ids);
        }
    }
    qputenv("LANGUAGE", saved);
}

} // namespace
