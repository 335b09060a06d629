/*
 * Drives the student register window (TfmStudentList) against a real schema database. It covers
 * which students each user sees, how the list opens, fails, sorts, counts and switches between
 * current and history data, and the commands that delete, archive, mark, and save or load
 * selections and layouts. StudentListTest copies the shipped option files into a temporary
 * directory and inserts three students with different owners plus one access grant. Its start()
 * logs in through TVelmApplication with the error box and login dialog replaced by hooks.
 * StudentCommandsTest adds the shipped rights file and a Confirm hook that answers yes. It also
 * has helpers that read rows and journal entries straight from the database, to check what the
 * commands wrote.
 */
#include "fmstudentlist.h"
#include "hostfixture.h"
#include "velmapplication.h"

#include "studentgrid.h"

#include <lxlib/lxerror.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmdm/tdmtesthooks.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/gridutils.h>
#include <velmlib/velmutils.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// An installation with the schema, the shipped field repository and three students of three
// owners; the connected user may see PETROV's records besides his own.
class StudentListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The registry points at the temporary database and options directory, so the application
        // reads these instead of an installed copy.
        m_registry.SetPersonalInstallation(m_db.path(), m_options.path());
        // The test cannot run without these three option files, so a failed copy aborts it.
        for (const char *file : {"fields.xml", "DefaultSettings.xml", "ColorSettings.xml"})
            ASSERT_TRUE(
                    QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/") + file,
                                m_options.filePath(file)));
        m_db.run("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, PASSWD) values "
                 "(1, 'SYSDBA', 'U', 'bWFzdGVya2V5')"); // Base64 of "masterkey"
        m_db.run("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, PASSWD) values "
                 "(3, 'PETROV', 'U', 'bWFzdGVya2V5')");
        // This grants user 1 (SYSDBA) access to group 3 (PETROV). It is what lets the access view
        // return PETROV's students.
        m_db.run("insert into SEC_USERSACCESS (USERID, UGID) values (1, 3)");
        // There is one student per owner. SIDOROV has no user row and no grant, so only a list
        // without the access rule shows that student.
        m_db.run("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, COURSE, OWNER) values "
                 "(101, 'Иванов Иван Иванович', '21', 2, 'SYSDBA')");
        m_db.run("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, COURSE, OWNER) values "
                 "(102, 'Петров Пётр Петрович', '22', 2, 'PETROV')");
        m_db.run("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, COURSE, OWNER) values "
                 "(103, 'Сидоров Сидор Сидорович', '23', 2, 'SIDOROV')");
    }

    // Logs in and creates the main window as the given user; on a server (not a local file)
    // the access rule applies to users other than SYSDBA. The engine's user stays SYSDBA, so
    // the access view answers for SYSDBA's grants whatever name the window works under.
    TfmStudentList *start(TVelmApplication &application, const char *user, bool server)
    {
        // Any error box fails the test with its text instead of waiting on a dialog. A login
        // dialog that returns false ends any retry at once.
        TDM::SetErrorBox([](const QString &message) { ADD_FAILURE() << message.toStdString(); });
        TDM::SetLoginDialog([](QString &, QString &) { return false; });
        // On a failed login start returns nullptr, which every caller asserts against.
        if (!application.Login("SYSDBA", "masterkey", false))
            return nullptr;
        TDMTestHooks::SetUserName(*DM, user);
        // Marking the connection as not personal makes it act as a server connection, where the
        // access rule is in force.
        if (server)
            TDMTestHooks::SetPersonal(*DM, false);
        // Quiet hooks keep the settings code from showing dialogs. Prepare builds the main window
        // and may throw, as the unreadable-register test shows.
        application.SetSettingsHooks(QuietSettingsHooks());
        application.Prepare();
        return application.MainWindow();
    }

    static QStringList column(TfmStudentList *window, const QString &field)
    {
        fb::DataSet *students = window->Students();
        // Without fetchAll, rowCount would cover only the rows fetched so far. The values are
        // sorted so the result does not depend on the list's order.
        students->fetchAll();
        QStringList values;
        for (int row = 0; row < students->rowCount(); ++row)
            values << students->value(row, field).toString();
        values.sort();
        return values;
    }

    TestRegistry m_registry;
    SchemaDatabase m_db;
    QTemporaryDir m_options;
};

TEST_F(StudentListTest, UsersSeeTheStudentsTheirAccessGrants)
{
    struct Case
    {
        const char *user;
        bool server;
        QStringList owners;
    };
    const Case cases[] = {
            {"SYSDBA", true, {"PETROV", "SIDOROV", "SYSDBA"}},
            {"IVANOV", false, {"PETROV", "SIDOROV", "SYSDBA"}}, // a local file: no access rule
            {"IVANOV", true, {"PETROV", "SYSDBA"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.server ? " on a server" : " on a local file"));
        // Each case gets a fresh application. Unprepare at the end of the loop tears the window
        // down before the next login.
        TVelmApplication application;
        TfmStudentList *window = start(application, c.user, c.server);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->Students()->isOpen());
        // The access view appears in the select only for the third case, a server with a user
        // other than SYSDBA.
        EXPECT_EQ(window->Students()->expandedSelectSql().contains("VW_USERACCESS"),
                  c.server && QString(c.user) != "SYSDBA");
        EXPECT_EQ(window->CountResult(), -1); // never counted on its own

        window->CountRecords();
        // The count matches the students each case may see: 3, 3 and 2.
        EXPECT_EQ(window->CountResult(), c.owners.size());
        // The owner is not a column of the default list: ask the database per student.
        QStringList owners;
        for (const QString &id : column(window, "STUDENTID"))
            owners << (id == "101" ? "SYSDBA" : id == "102" ? "PETROV" : "SIDOROV");
        owners.sort();
        EXPECT_EQ(owners, c.owners);
        application.Unprepare();
    }
}

// The register is the program's main window: when it cannot be read the start ends (the
// caller shows the error) instead of leaving an empty window that acts on nothing.
TEST_F(StudentListTest, ARegisterThatCannotBeReadEndsTheStart)
{
    // fields.xml is rewritten so that GROUPNUM is selected through an expression naming a column
    // the table lacks. Opening the list then fails.
    QFile fields(m_options.filePath("fields.xml"));
    ASSERT_TRUE(fields.open(QIODevice::ReadOnly));
    QByteArray text = fields.readAll();
    fields.close();
    // If the shipped file no longer holds this element, the test stops here instead of passing
    // without having changed anything.
    ASSERT_TRUE(text.contains("<Select Field=\"GROUPNUM\"/>"));
    text.replace("<Select Field=\"GROUPNUM\"/>",
                 "<Select Field=\"GROUPNUM\" Expr=\"S.NO_SUCH_COLUMN\"/>");
    ASSERT_TRUE(fields.open(QIODevice::WriteOnly | QIODevice::Truncate));
    fields.write(text);
    fields.close();
    TVelmApplication application;
    EXPECT_THROW(start(application, "SYSDBA", false), std::exception);
    // After the throw nothing is left prepared and there is no main window.
    EXPECT_FALSE(application.Prepared());
    EXPECT_EQ(application.MainWindow(), nullptr);
}

TEST_F(StudentListTest, GridShowsTheRepositorysCaptionsAndHidesTheKey)
{
    // This student has no group, and the name sorts before the three inserted in SetUp, so it
    // comes first in the default order.
    m_db.run("insert into STUDENTS (STUDENTID, FIO, OWNER) values (104, 'Абрамов Ян', 'X')");
    TVelmApplication application;
    TfmStudentList *window = start(application, "SYSDBA", false);
    ASSERT_NE(window, nullptr);
    QTableView *grid = window->Grid();
    QAbstractItemModel *model = grid->model();
    QStringList shown;
    // Display captions of the visible columns are collected in model order.
    for (int column = 0; column < model->columnCount(); ++column)
        if (!grid->isColumnHidden(column))
            shown << model->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(shown.value(0), "ФИО");
    EXPECT_TRUE(shown.contains("Группа"));
    EXPECT_TRUE(grid->isColumnHidden(window->Students()->fieldIndex("STUDENTID")));
    EXPECT_EQ(model->index(0, window->Students()->fieldIndex("FIO")).data().toString(),
              "Абрамов Ян"); // by name when no order is stored

    // Switching the mode and refreshing keep the columns as they were laid out.
    const int fio = window->Students()->fieldIndex("FIO");
    // An unusual width is set first. Switching to history data and refreshing both reopen the data
    // set, and the width, the hidden key and the caption must all survive.
    grid->setColumnWidth(fio, 333);
    window->SetLastData(false);
    window->Refresh();
    EXPECT_EQ(grid->columnWidth(fio), 333);
    EXPECT_TRUE(grid->isColumnHidden(window->Students()->fieldIndex("STUDENTID")));
    EXPECT_EQ(model->headerData(fio, Qt::Horizontal).toString(), "ФИО");
    // The name column is laid out wider than the group column.
    EXPECT_GT(grid->columnWidth(window->Students()->fieldIndex("FIO")),
              grid->columnWidth(window->Students()->fieldIndex("GROUPNUM")));
}

TEST_F(StudentListTest, HistoryModeShowsTheGroupAtTheStatusDate)
{
    // Student 101 gets two history rows, while its current group in STUDENTS is '21'.
    m_db.run("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) values "
             "(101, '2020-09-01', '11')");
    m_db.run("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) values "
             "(101, '2021-09-01', '21')");
    TVelmApplication application;
    TfmStudentList *window = start(application, "SYSDBA", false);
    ASSERT_NE(window, nullptr);
    auto groupOf101 = [&] {
        fb::DataSet *students = window->Students();
        // locate moves the data set's current row. "(none)" stands for the student missing from
        // the list.
        return students->locate("STUDENTID", 101) ? students->fieldValue("GROUPNUM").toString()
                                                  : QString("(none)");
    };
    EXPECT_EQ(groupOf101(), "21");

    struct Case
    {
        QDate date;
        const char *group;
    };
    // A date between the two history rows gives the earlier row's group, and a date equal to a
    // begin date gives that row's group. A date before every history row gives the current group.
    const Case cases[] = {
            {QDate(2021, 1, 15), "11"},
            {QDate(2021, 9, 1), "21"},
            {QDate(2019, 1, 1), "21"}, // before any history row: the current group
    };
    window->SetStatusDate(cases[0].date);
    window->SetLastData(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        window->SetStatusDate(c.date);
        // The status date reaches the select as the CurDate parameter.
        EXPECT_EQ(window->Students()->param("CurDate").toDate(), c.date);
        EXPECT_EQ(groupOf101(), c.group);
        window->CountRecords();
        // All three students stay listed whatever the date; the history changes only their groups.
        EXPECT_EQ(window->CountResult(), 3);
    }
    window->SetLastData(true);
    // Back on current data, the group comes from STUDENTS again.
    EXPECT_EQ(groupOf101(), "21");
}

TEST_F(StudentListTest, RefreshKeepsTheCurrentStudentAndShowsNewRows)
{
    TVelmApplication application;
    TfmStudentList *window = start(application, "SYSDBA", false);
    ASSERT_NE(window, nullptr);
    fb::DataSet *students = window->Students();
    ASSERT_TRUE(students->locate("STUDENTID", 103));
    // The grid's current cell is set to the located row, so the grid and the data set agree before
    // the refresh.
    window->Grid()->setCurrentIndex(window->Grid()->model()->index(students->currentRow(), 1));

    // This row is inserted behind the window's back, straight into the database.
    m_db.run("insert into STUDENTS (STUDENTID, FIO, OWNER) values (104, 'Яковлев Яков', 'X')");
    window->Refresh();
    EXPECT_EQ(students->fieldValue("STUDENTID").toLongLong(), 103);
    EXPECT_EQ(window->Grid()->currentIndex().row(), students->currentRow());
    // The grid cell shows the same value as the data set's column 1 on the current row, so the two
    // point at the same student.
    EXPECT_EQ(window->Grid()->model()->data(window->Grid()->currentIndex()).toString(),
              students->value(students->currentRow(), 1).toString());
    EXPECT_EQ(column(window, "STUDENTID").size(), 4);
}

} // namespace

namespace {

TEST_F(StudentListTest, TheFirstScreenDoesNotFetchTheWholeRegister)
{
    // One thousand students are added in one block, making 1003 with those from SetUp.
    m_db.run("set term ^;\n"
             "execute block as declare i integer = 0; begin\n"
             "  while (i < 1000) do begin\n"
             "    insert into STUDENTS (STUDENTID, FIO, OWNER) values (1000 + :i, 'Студент ' || "
             ":i, 'X');\n"
             "    i = i + 1;\n"
             "  end\n"
             "end^\n"
             "set term ;^");
    TVelmApplication application;
    TfmStudentList *window = start(application, "SYSDBA", false);
    ASSERT_NE(window, nullptr);
    window->UpdateStatusBar();
    // Only part of the register has been fetched, as the grid's row count below 1003 also shows.
    EXPECT_FALSE(window->Students()->allFetched());
    EXPECT_LT(window->Grid()->model()->rowCount(), 1003);
    auto *total = window->findChild<QLabel *>("lbStatusInfo");
    ASSERT_NE(total, nullptr);
    // While the total is unknown, the status label ends in ":?".
    EXPECT_TRUE(total->text().endsWith(":?")) << total->text().toStdString();

    window->CountRecords();
    EXPECT_EQ(window->CountResult(), 1003);
    EXPECT_TRUE(total->text().endsWith(":1003")) << total->text().toStdString();
    // CountRecords asks for the total without fetching the rows, yet the label then shows ":1003".
    EXPECT_FALSE(window->Students()->allFetched()) << "counting fetched the rows";
}

} // namespace

namespace {

TEST_F(StudentListTest, TheFieldListAndOrderLastUntilTheNextStart)
{
    TVelmApplication application;
    ASSERT_NE(start(application, "SYSDBA", false), nullptr);
    // Fields and Order are written into the settings document already loaded, after the window has
    // opened.
    QDomElement section
            = application.Settings().documentElement().firstChildElement("TfmStudentList");
    section.appendChild(application.Settings().createElement("Fields"))
            .appendChild(application.Settings().createTextNode("GROUPNUM,FIO"));
    section.appendChild(application.Settings().createElement("Order"))
            .appendChild(application.Settings().createTextNode("GROUPNUM desc"));
    TfmStudentList *window = application.MainWindow();
    window->OpenList(true);
    // The order in force stays the one the window opened with; the field list is re-read.
    EXPECT_EQ(window->Students()->fieldIndex("COURSE"), -1);
    EXPECT_GE(window->Students()->fieldIndex("GROUPNUM"), 0);

    delete window; // stores what it shows
    // Destroying the window writes its state back. STUDENTID is put first in the stored fields,
    // and the stored order is the one in force ("FIO"), not the edited one.
    EXPECT_EQ(section.firstChildElement("Fields").text(), "STUDENTID,GROUPNUM,FIO");
    EXPECT_EQ(section.firstChildElement("Order").text(), "FIO");
}

} // namespace

namespace {

// Closes the next message box when it shows and keeps its text.
class StudentCommandsTest : public StudentListTest
{
protected:
    // The query runs in a transaction of its own, committed after reading, so it sees what the
    // window has committed. Each row comes back as a list of values in field order.
    QList<QVariantList> rows(const QString &sql)
    {
        fb::Transaction tr(m_db.database());
        fb::Query query(tr, sql);
        query.execute();
        QList<QVariantList> result;
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.fieldCount(); ++i)
                row << query.value(i);
            result << row;
        }
        tr.commit();
        return result;
    }

    void storeFields(TfmStudentList *, const QString &fields)
    {
        // The first argument is not used. The field list is written into the settings and takes
        // effect on the next OpenList(true).
        TXMLIniFile(m_application.Settings()).WriteString("TfmStudentList", "Fields", fields);
    }

    TfmStudentList *open()
    {
        // With the shipped rights the commands are enabled as for a real user.
        if (!QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/../options/rights.cml"),
                         m_options.filePath("rights.cml")))
            ADD_FAILURE() << "the built options directory has no rights.cml";
        // Confirm answers yes, so commands run without a dialog. Tests that need another answer
        // replace the hook.
        TfmStudentList *window = start(m_application, "SYSDBA", false);
        if (window)
            window->Confirm = [](const QString &) { return true; };
        return window;
    }

    void mark(TfmStudentList *window, const QList<qint64> &ids)
    {
        fb::DataSet *students = window->Students();
        // Both the data set and the model must know every student before marking. fetchMore is
        // repeated until the model has a row for each fetched row, otherwise rows past the first
        // screen could not be indexed.
        students->fetchAll();
        window->Grid()->model()->rowCount(); // the model announces the fetched rows
        while (window->Grid()->model()->canFetchMore({}))
            window->Grid()->model()->fetchMore({});
        for (int row = 0; row < students->rowCount(); ++row)
            if (ids.contains(students->value(row, "STUDENTID").toLongLong()))
                window->Grid()->selectionModel()->select(window->Grid()->model()->index(row, 0),
                                                         QItemSelectionModel::Select
                                                                 | QItemSelectionModel::Rows);
    }

    // LocateStudent makes the student current. The assertion checks that the student was found.
    void makeCurrent(TfmStudentList *window, qint64 id) { ASSERT_TRUE(window->LocateStudent(id)); }

    // The default filter lists students not in the archive, ordered by id so results compare with
    // fixed lists.
    QStringList ids(const char *where = "ARCHIVE = 0")
    {
        QStringList result;
        for (const QVariantList &row :
             rows(QString("select STUDENTID from STUDENTS where %1 order by 1").arg(where)))
            result << row.value(0).toString();
        return result;
    }

    // The journal rows below the parent action with that text: the parent's module name and
    // the children's texts.
    QPair<QString, QStringList> journal(const QString &parentText)
    {
        const QList<QVariantList> parents
                = rows(QString("select ID, MODULENAME from JOURNAL_ACTIONS where ACTIONINFO = '%1'")
                               .arg(parentText));
        // Unless exactly one parent row carries that text, the count is returned in place of the
        // module name. Tests compare against it, for example "0 parent rows".
        if (parents.size() != 1)
            return {QString("%1 parent rows").arg(parents.size()), {}};
        QStringList children;
        for (const QVariantList &row :
             rows(QString("select ACTIONINFO from JOURNAL_ACTIONS where PARENTID = %1 "
                          "order by ACTIONINFO")
                          .arg(parents[0][0].toLongLong())))
            children << row.value(0).toString();
        return {parents[0][1].toString(), children};
    }

    TVelmApplication m_application;
};

TEST_F(StudentCommandsTest, TheSelectedRowsAreTheMarksOrElseTheCurrentRow)
{
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    makeCurrent(window, 102);
    // With nothing marked, the selection is just the current row.
    EXPECT_EQ(GetSelectedList(window->Grid(), "STUDENTID", ","), "102");
    EXPECT_EQ(window->SelectedCount(), 1);

    mark(window, {101, 103});
    // Marks replace the current row in the selection while the current student stays 102.
    EXPECT_EQ(GetSelectedList(window->Grid(), "STUDENTID", ","), "101,103");
    EXPECT_EQ(window->SelectedCount(), 2);
    EXPECT_EQ(window->Students()->fieldValue("STUDENTID").toLongLong(), 102); // stays current

    window->SelectAll();
    // SelectAll gives all three ids, in row order.
    EXPECT_EQ(GetSelectedList(window->Grid(), "STUDENTID", ","), "101,102,103");
    EXPECT_EQ(window->SelectedCount(), 3);
}

TEST_F(StudentCommandsTest, DeleteTakesTheCurrentStudentOnlyWhenNothingIsMarked)
{
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    makeCurrent(window, 102);
    // The first delete takes only 102. The journal gets one parent row, with the module name, and
    // one child naming the deleted student.
    window->DeleteSelected();
    EXPECT_EQ(ids(), QStringList({"101", "103"}));
    const auto [module, children] = journal("Удаление студентов");
    EXPECT_EQ(module, "Список");
    EXPECT_EQ(children, QStringList{"Петров Пётр Петрович"});

    mark(window, {101, 103});
    // With marks present, both marked students go, and the list ends empty.
    window->DeleteSelected();
    EXPECT_TRUE(ids().isEmpty());
    EXPECT_TRUE(window->IsEmpty());
}

TEST_F(StudentCommandsTest, AnsweringNoDeletesNothing)
{
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    window->Confirm = [](const QString &) { return false; };
    // When Confirm answers no, all three students remain.
    window->DeleteSelected();
    EXPECT_EQ(ids().size(), 3);
}

TEST_F(StudentCommandsTest, AFailedDeleteLeavesNothingForALaterCommit)
{
    m_db.run("create exception E_KEEP 'This student is kept';\n"
             "set term ^;\n"
             "create trigger STUDENTS_KEEP for STUDENTS before delete as begin\n"
             "  if (old.STUDENTID = 101) then exception E_KEEP;\n"
             "end^\n"
             "set term ;^");
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    // The trigger refuses to delete 101.
    mark(window, {101, 102}); // 102 goes first, then 101 fails
    EXPECT_THROW(window->DeleteSelected(), std::exception);
    // Anything else committed in the register's transaction afterwards...
    mark(window, {103});
    // Archiving 103 commits through the register's transaction.
    window->MoveSelectedToArchive(true);
    // ...leaves the student of the failed run in place and journals no deletion.
    EXPECT_EQ(ids(), QStringList({"101", "102"}));
    EXPECT_EQ(journal("Удаление студентов").first, "0 parent rows");
}

TEST_F(StudentCommandsTest, ArchiveMovesWriteAParentJournalRowAndOneRowPerStudent)
{
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    mark(window, {101, 103});
    window->MoveSelectedToArchive(true);
    EXPECT_EQ(ids("ARCHIVE = 1"), QStringList({"101", "103"}));
    const auto [module, children] = journal("Перемещение выделенных студентов в архив");
    EXPECT_EQ(module, "Список");
    // There is one journal child per archived student, sorted by name.
    EXPECT_EQ(children, QStringList({"Иванов Иван Иванович", "Сидоров Сидор Сидорович"}));
    // The move clears the marks, so the selection falls back to the current row, 102.
    EXPECT_EQ(window->Grid()->MarkedCount(), 0);
    EXPECT_EQ(GetSelectedList(window->Grid(), "STUDENTID", ","), "102");

    window->SetArchive(true);
    window->UpdateActions();
    // In archive mode only the move out of the archive is enabled.
    EXPECT_FALSE(window->Action("actStudentListToArch")->isEnabled());
    EXPECT_TRUE(window->Action("actStudentListFromArch")->isEnabled());
    window->SelectAll();
    window->MoveSelectedToArchive(false);
    // Moving every archived student back leaves none in the archive and journals two children.
    EXPECT_TRUE(ids("ARCHIVE = 1").isEmpty());
    EXPECT_EQ(journal("Перемещение выделенных студентов из архива").second.size(), 2);
}

TEST_F(StudentCommandsTest, SelectionFilesMarkTheStudentsPresent)
{
    QTemporaryDir dir;
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    mark(window, {101, 103});
    const QString saved = dir.filePath("two.sel");
    window->SaveSelection(saved);
    QSettings file(saved, QSettings::IniFormat);
    // The saved file is INI text with a single group for the window.
    EXPECT_EQ(file.childGroups(), QStringList{"TfmStudentList"});

    // A file naming a student the register does not hold marks only those it holds.
    const QString other = dir.filePath("other.sel");
    QFile text(other);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The hand-written file uses CRLF line ends and names 999, which the register does not hold,
    // and 103.
    text.write("[TfmStudentList]\r\n999=\r\n103=\r\n");
    text.close();
    window->LoadSelection(other);
    EXPECT_EQ(GetSelectedList(window->Grid(), "STUDENTID", ","), "103");

    window->LoadSelection(saved);
    EXPECT_EQ(GetSelectedList(window->Grid(), "STUDENTID", ","), "101,103");

    const QString broken = dir.filePath("broken.sel");
    QFile garbage(broken);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a selection\n");
    garbage.close();
    try {
        window->LoadSelection(broken);
        ADD_FAILURE() << "a broken file was taken";
    } catch (const LxError &error) {
        // The error message carries the file's path.
        EXPECT_TRUE(error.message().contains(broken));
    }
    // The failed load left the earlier marks in place.
    EXPECT_EQ(GetSelectedList(window->Grid(), "STUDENTID", ","), "101,103");
}

TEST_F(StudentCommandsTest, LayoutFilesRestoreTheFieldListAndColumns)
{
    QTemporaryDir dir;
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    storeFields(window, "FIO,GROUPNUM,COURSE");
    window->OpenList(true);
    QHeaderView *header = window->Grid()->horizontalHeader();
    const int course = window->Students()->fieldIndex("COURSE");
    const int group = window->Students()->fieldIndex("GROUPNUM");
    // COURSE moves from wherever it stands to visual position 1. The width and hidden flag use
    // logical indexes.
    header->moveSection(header->visualIndex(course), 1);
    header->resizeSection(group, 177);
    header->setSectionHidden(window->Students()->fieldIndex("FIO"), true);
    const QString layout = dir.filePath("mine.lyt");
    window->SaveGridLayout(layout);

    storeFields(window, "FIO,SEX");
    window->OpenList(true);
    // Confirms that GROUPNUM left the field list before the layout is loaded.
    ASSERT_EQ(window->Students()->fieldIndex("GROUPNUM"), -1);

    window->LoadGridLayout(layout);
    // The layout brings back its own field list (GROUPNUM returns, SEX goes), and then the columns
    // by name.
    EXPECT_GE(window->Students()->fieldIndex("GROUPNUM"), 0);
    EXPECT_EQ(window->Students()->fieldIndex("SEX"), -1);
    header = window->Grid()->horizontalHeader();
    EXPECT_EQ(header->visualIndex(window->Students()->fieldIndex("COURSE")), 1);
    EXPECT_EQ(header->sectionSize(window->Students()->fieldIndex("GROUPNUM")), 177);
    EXPECT_TRUE(header->isSectionHidden(window->Students()->fieldIndex("FIO")));

    // Files of another version, broken ones and missing ones change nothing.
    const QString fields = window->StoredFields();
    // The cases are a foreign version, a width that is not a number, a file without a field list
    // and non-text content.
    const QByteArray bad[] = {
            "[TfmStudentList]\nFields=\"FIO,SEX\"\n[TIniFile]\nVersion=99\nColumns=FIO:10\n",
            "[TfmStudentList]\nFields=\"FIO,SEX\"\n[TIniFile]\nVersion=1\nColumns=FIO:wide\n",
            "[TIniFile]\nVersion=1\n",
            "\x01\x02 binary",
    };
    for (const QByteArray &content : bad) {
        SCOPED_TRACE(content.toStdString());
        const QString name = dir.filePath("bad.lyt");
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        try {
            window->LoadGridLayout(name);
            ADD_FAILURE() << "a bad layout was taken";
        } catch (const LxError &error) {
            // Each rejected file throws LxError naming the file.
            EXPECT_TRUE(error.message().contains(name)) << error.message().toStdString();
        }
        // The stored field list and the open list are unchanged by every rejected file.
        EXPECT_EQ(window->StoredFields(), fields);
        EXPECT_GE(window->Students()->fieldIndex("GROUPNUM"), 0);
    }
}

// The stored order comes from the user's settings, the defaults or, before the database
// refused it, another user's settings: only names of the list's fields with a direction may
// reach the select, anything else gives the default order (by name) and every student.
TEST_F(StudentCommandsTest, AStoredOrderThatIsNotAListOfFieldsIsDropped)
{
    m_db.run("insert into STUDENTS (STUDENTID, FIO, OWNER) values (104, 'Абрамов Ян', 'X')");
    struct Case
    {
        const char *stored;
        const char *used;
    };
    // Every stored value but the last falls back to the default "FIO". These include unknown
    // names, row-limiting clauses, expressions, subqueries, a second statement, a line break and a
    // bare number. The last value is normalised to upper case, with "DESC" and single ", "
    // separators.
    const Case cases[] = {
            {"NO_SUCH_FIELD", "FIO"},
            {"FIO rows 1", "FIO"},
            {"FIO desc rows 2 to 3", "FIO"},
            {"iif((select count(*) from SEC_USERSGROUPS where PASSWD starting 'b') > 0, FIO, "
             "GROUPNUM)",
             "FIO"},
            {"GROUPNUM; delete from STUDENTS", "FIO"},
            {"(select first 1 UGNAME from SEC_USERSGROUPS)", "FIO"},
            {"FIO\r\nrows 1", "FIO"},
            {"3", "FIO"},
            {"groupnum desc,  COURSE", "GROUPNUM DESC, COURSE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // The user has no settings of his own yet: the defaults carry the order.
        QFile defaults(m_options.filePath("DefaultSettings.xml"));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The stored text is HTML-escaped so that any markup characters in it remain text inside
        // the XML.
        defaults.write(QString("<?xml version=\"1.0\"?><Props><TfmStudentList><Order>%1</Order>"
                               "</TfmStudentList></Props>")
                               .arg(QString(c.stored).toHtmlEscaped())
                               .toUtf8());
        defaults.close();
        // The order the last run stored in the user's record would win over the defaults.
        m_db.run("update SEC_USERSGROUPS set SETTINGS = null");
        TVelmApplication application;
        TfmStudentList *window = start(application, "SYSDBA", false);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->Students()->isOpen());
        EXPECT_EQ(window->Order(), c.used);
        window->Students()->fetchAll();
        // All four students are read, so no row limit from the stored text took effect.
        EXPECT_EQ(window->Students()->rowCount(), 4);
        application.Unprepare();
    }
}

TEST_F(StudentCommandsTest, DeletingTwiceTakesTheStudentTheStatusBarNames)
{
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    makeCurrent(window, 102); // by name: Иванов 101, Петров 102, Сидоров 103
    // After deleting 102, the next student by name, 103, becomes current.
    window->DeleteSelected();
    // The next student is current in the grid, the data set and the status bar alike.
    EXPECT_EQ(window->Students()->fieldValue("FIO").toString(), "Сидоров Сидор Сидорович");
    EXPECT_EQ(window->Grid()->currentIndex().row(), window->Students()->currentRow());
    EXPECT_EQ(GetSelectedList(window->Grid(), "STUDENTID", ","), "103");
    // The second delete takes 103, the student now named as current.
    window->DeleteSelected();
    EXPECT_EQ(ids(), QStringList{"101"});
    // Each delete run writes its own parent row.
    EXPECT_EQ(journal("Удаление студентов").first, "2 parent rows");

    // Whatever reopens the list, the grid follows the data set's current row.
    window->SortByColumn(window->Students()->fieldIndex("GROUPNUM"), false);
    EXPECT_EQ(window->Grid()->currentIndex().row(), window->Students()->currentRow());
    // The archive is empty, so nothing is selected and SelectedCount is 0.
    window->SetArchive(true);
    EXPECT_TRUE(window->IsEmpty());
    EXPECT_TRUE(GetSelectedRows(window->Grid()).isEmpty());
    EXPECT_EQ(window->SelectedCount(), 0);
}

TEST(SelectedRowsTest, AGridWithoutACurrentRowHasNothingSelected)
{
    QStandardItemModel model(3, 1);
    QTableView grid;
    grid.setModel(&model);
    // The model has three rows, but with no current row and no marks there is no selection.
    grid.selectionModel()->clearCurrentIndex();
    EXPECT_TRUE(GetSelectedRows(&grid).isEmpty());
    EXPECT_EQ(SelectedRowCount(&grid), 0);
    // Making a row current without selecting it is enough for it to count as selected.
    grid.selectionModel()->setCurrentIndex(model.index(2, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(GetSelectedRows(&grid), QList<int>{2});
}

TEST_F(StudentCommandsTest, ACtrlClickOnATitleMarksNoRow)
{
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    makeCurrent(window, 102);
    // Ctrl is down while the title click reopens the list on the current student.
    QTest::keyPress(window->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
    window->SortByColumn(window->Students()->fieldIndex("GROUPNUM"), true);
    window->SortByColumn(window->Students()->fieldIndex("COURSE"), true);
    QTest::keyRelease(window->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
    // Neither reopen turned the held Ctrl into a mark. The current student and the selection stay
    // 102.
    EXPECT_EQ(window->Grid()->MarkedCount(), 0);
    EXPECT_EQ(window->Students()->fieldValue("STUDENTID").toLongLong(), 102);
    EXPECT_EQ(GetSelectedList(window->Grid(), "STUDENTID", ","), "102");
}

TEST_F(StudentCommandsTest, QuestionsNameTheStudentOrHowMany)
{
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    QStringList asked;
    // The hook records each question and answers no, so neither command changes anything.
    window->Confirm = [&asked](const QString &question) {
        asked << question;
        return false;
    };
    makeCurrent(window, 102);
    window->DeleteSelected();
    mark(window, {101, 103});
    window->MoveSelectedToArchive(true);
    ASSERT_EQ(asked.size(), 2);
    // A single student is named in the delete question. A marked set is counted in the archive
    // question.
    EXPECT_TRUE(asked[0].startsWith("Вы действительно хотите удалить выделенных студентов?"));
    EXPECT_TRUE(asked[0].contains("Петров Пётр Петрович"));
    EXPECT_TRUE(asked[1].contains("в архив?"));
    EXPECT_TRUE(asked[1].contains("Выделено студентов: 2"));
    EXPECT_EQ(ids().size(), 3);
}

TEST_F(StudentCommandsTest, EveryReopeningForgetsTheCountAndANewFieldListTheOrder)
{
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    window->CountRecords();
    EXPECT_EQ(window->CountResult(), 3);
    window->SetArchive(true);
    // Switching to the archive reopens the list, which forgets the count (-1).
    EXPECT_EQ(window->CountResult(), -1);
    window->SetArchive(false);

    // The date reopens the list whatever the mode.
    int opened = 0;
    QObject::connect(window->Students(), &fb::DataSet::afterOpen, [&opened] { ++opened; });
    window->SetStatusDate(QDate(2020, 9, 1));
    // A status-date change reopens the list once even while current data is shown.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(window->windowTitle().contains("SYSDBA"));
    window->SetArchive(true);
    EXPECT_TRUE(window->windowTitle().contains("архив"));
    window->SetArchive(false);

    window->SortByColumn(window->Students()->fieldIndex("GROUPNUM"), false);
    EXPECT_EQ(window->Order(), "GROUPNUM");
    window->OpenList(true);
    // A sort by title click sets the order, but OpenList(true) brings it back to "FIO".
    EXPECT_EQ(window->Order(), "FIO");
}

TEST_F(StudentCommandsTest, TitleClicksSortByOneOrSeveralColumns)
{
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    const int group = window->Students()->fieldIndex("GROUPNUM");
    const int course = window->Students()->fieldIndex("COURSE");
    window->SortByColumn(group, false);
    EXPECT_EQ(window->Order(), "GROUPNUM");
    // A second click on the same column flips it to descending.
    window->SortByColumn(group, false);
    EXPECT_EQ(window->Order(), "GROUPNUM DESC");
    // Descending by group puts student 103 (group 23) first.
    EXPECT_EQ(window->Students()->value(0, "STUDENTID").toLongLong(), 103);
    // The true flag adds COURSE after the existing key instead of replacing it.
    window->SortByColumn(course, true);
    EXPECT_EQ(window->Order(), "GROUPNUM DESC, COURSE");
    // The header keeps one marker per sort key, in key order and with its direction.
    const auto markers = window->Grid()->Header()->SortMarkers();
    ASSERT_EQ(markers.size(), 2);
    EXPECT_EQ(markers[0], qMakePair(group, Qt::DescendingOrder));
    EXPECT_EQ(markers[1], qMakePair(course, Qt::AscendingOrder));
}

TEST_F(StudentCommandsTest, AnsweringNoToHistoryKeepsCurrentData)
{
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    QStringList asked;
    bool answer = false;
    window->Confirm = [&](const QString &question) {
        asked << question;
        return answer;
    };
    QAction *lastData = window->Action("actStudentListLastData");
    // Leaving current data asks first. The answer no keeps current data, keeps the action checked
    // and adds no CurDate parameter.
    lastData->trigger();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(window->LastData());
    EXPECT_TRUE(lastData->isChecked());
    EXPECT_FALSE(window->Students()->hasParam("CurDate"));

    answer = true;
    // With a yes, history mode starts and CurDate is added.
    lastData->trigger();
    EXPECT_FALSE(window->LastData());
    EXPECT_FALSE(lastData->isChecked());
    EXPECT_TRUE(window->Students()->hasParam("CurDate"));
    // Returning to current data asks nothing, so only two questions were asked in all.
    lastData->trigger(); // back to current data without a question
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(window->LastData());
}

TEST_F(StudentCommandsTest, TheStatusDateIsTakenWhenTheUserIsDoneTypingIt)
{
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    window->SetLastData(false);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto *dateEdit = window->findChild<QDateEdit *>("deDate");
    ASSERT_NE(dateEdit, nullptr);
    dateEdit->setFocus();
    int opened = 0;
    QObject::connect(window->Students(), &fb::DataSet::afterOpen, [&opened] { ++opened; });
    dateEdit->setSelectedSection(QDateTimeEdit::YearSection);
    // Typing the year's digits does not reopen the list.
    QTest::keyClicks(dateEdit, "2019");
    EXPECT_EQ(opened, 0);
    // Return commits the date and reopens the list exactly once. The title then shows the date in
    // dd.MM.yyyy form.
    QTest::keyClick(dateEdit, Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(window->StatusDate().year(), 2019);
    EXPECT_TRUE(window->windowTitle().contains(window->StatusDate().toString("dd.MM.yyyy")));
}

TEST_F(StudentCommandsTest, SearchAndCtrlEndReachRowsNotReadYet)
{
    // More students than the first screen reads, all before the three by name.
    m_db.run("set term ^;\n"
             "execute block as declare i integer = 0; begin\n"
             "  while (i < 300) do begin\n"
             "    insert into STUDENTS (STUDENTID, FIO, OWNER) values (1000 + :i, "
             "'Андреев ' || lpad(:i, 3, '0'), 'SYSDBA');\n"
             "    i = i + 1;\n"
             "  end\n"
             "end^\n"
             "set term ;^");
    TfmStudentList *window = open();
    ASSERT_NE(window, nullptr);
    TStudentGrid *grid = window->Grid();
    // The first screen fetches fewer than all 303 rows.
    ASSERT_LT(grid->model()->rowCount(), 303);
    const int fio = window->Students()->fieldIndex("FIO");
    grid->selectionModel()->setCurrentIndex(grid->model()->index(0, fio),
                                            QItemSelectionModel::NoUpdate);
    // Together the two calls search for the prefix of the one student at row 302, beyond the
    // fetched rows. The search must fetch on to reach it and must not mark it.
    grid->keyboardSearch("С");
    grid->keyboardSearch("и");
    EXPECT_EQ(window->Students()->fieldValue("FIO").toString(), "Сидоров Сидор Сидорович");
    EXPECT_EQ(grid->currentIndex().row(), 302);
    EXPECT_EQ(grid->MarkedCount(), 0);

    window->Refresh();
    grid->selectionModel()->setCurrentIndex(grid->model()->index(0, fio),
                                            QItemSelectionModel::NoUpdate);
    // Ctrl+End fetches the rest of the list and moves to the last row.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->model()->rowCount(), 303);
    EXPECT_EQ(grid->currentIndex().row(), 302);
}

} // namespace
