/*
 * Covers the protocol pieces around the master. These are the student sort the ranking script
 * uses, confirmation with its number and date rules, the protocol list with its rights and
 * commands, telling the grade book plugin of a deletion, the command-line tool, the plugin's
 * Execute entry and the demo data maker. Most tests seed rows straight by SQL or through the
 * fixture and start a session as SYSDBA or a limited user. They then check stored rows and journal
 * entries rather than windows. Refusals are compared by the text messageOf extracts from a thrown
 * error.
 */
#include "fmprotocols.h"
#include "protocolconfirm.h"
#include "protocols.h"
#include "protocolscript.h"
#include "protocolsfixture.h"
#include "studentinfo.h"

#include <demoprotocols.h>

#include <lxlib/lxerror.h>
#include <velmcom/comserver.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmlib/windowactions.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmpluginitem.h>
#include <velmtypelib/ivelmplugins.h>
#include <velmtypelib/lxparams.h>

#include <QAction>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using ProtocolsTest = ProtocolsFixture;
using R = ProtocolsFixture::Result;

// Returns the text of a thrown std::exception, or "(no error)" when the call returns normally.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &error) {
        return ErrorMessage(error);
    }
    return QStringLiteral("(no error)");
}

} // namespace

TEST(ProtocolScript, SortListOrdersByScoreThenNameWithoutCase)
{
    const struct
    {
        const char *fio;
        qint64 sortOrder;
    } input[] = {{"яков", 10},
                 {"Ёлкин", 20},
                 {"борис", 20},
                 {"Борис", 20},
                 {"анна", 20},
                 {"Борисов", 20},
                 {"Zed", 5}};
    std::vector<std::unique_ptr<TStudentInfo>> owned;
    std::vector<TStudentInfo *> students;
    for (const auto &i : input) {
        owned.push_back(std::make_unique<TStudentInfo>());
        owned.back()->FIO = QString::fromUtf8(i.fio);
        owned.back()->SortOrder = i.sortOrder;
        students.push_back(owned.back().get());
    }
    // Sort orders by SortOrder from high to low, then by name ignoring case, and keeps the input
    // order of names that compare equal. The 20s come first, then яков at 10, then Zed at 5.
    TProtocolScript::Sort(students);
    QStringList order;
    for (TStudentInfo *s : students)
        order << s->FIO;
    // Equal names keep their order (борис before Борис); Ё follows Е in the case-folded order.
    EXPECT_EQ(order.join(','), QStringLiteral("анна,борис,Борис,Борисов,Ёлкин,яков,Zed"));
}

TEST_F(ProtocolsTest, ConfirmationNeedsANumberOfAtMostFifteenCharacters)
{
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    sql(QStringLiteral(
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE) values (901, 'Д')"));
    sql(QStringLiteral("insert into RANKING_PROTOCOLS (PROTOCOLID, EDUYEAR, SEMESTER, "
                       "DISCIPLINEID, SPECIALITYID, CREATEDATE) values (21, 2024, 1, 901, 1, "
                       "'2025-01-10')"));
    // A confirmation object for protocol 21, whose Ok checks the number before writing anything.
    TProtocolConfirm confirm(21);
    const struct
    {
        const char *number;
        const char *message;
    } refused[] = {{"", "Укажите номер протокола"},
                   {"   ", "Укажите номер протокола"},
                   {"1234567890123456", "Номер протокола не может быть длиннее 15 символов"}};
    // An empty number, a blank number and a sixteen-character number are each refused with their
    // message, and PROTOCOLNUM stays null.
    for (const auto &r : refused) {
        confirm.SetNumber(QString::fromUtf8(r.number));
        confirm.SetDate(QDate(2025, 1, 31));
        EXPECT_EQ(messageOf([&] { confirm.Ok(); }), QString::fromUtf8(r.message)) << r.number;
        EXPECT_TRUE(scalar("select PROTOCOLNUM from RANKING_PROTOCOLS").isNull());
    }
    // The surrounding spaces are trimmed before the length check, so these seventeen characters
    // pass as fifteen and are stored trimmed.
    confirm.SetNumber(QStringLiteral(" 123456789012345 "));
    confirm.Ok();
    EXPECT_EQ(scalar("select PROTOCOLNUM from RANKING_PROTOCOLS").toString(),
              QStringLiteral("123456789012345"));
    EXPECT_EQ(scalar("select PROTOCOLDATE from RANKING_PROTOCOLS").toDate(), QDate(2025, 1, 31));
    // Ok also records the approving user, 1 for this SYSDBA session. It adds one journal line of
    // type '*' with the number and the date as dd.MM.yyyy.
    EXPECT_EQ(scalar("select APPROVED_USERID from RANKING_PROTOCOLS").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from JOURNAL_ACTIONS where ACTIONTYPE = '*' and ACTIONINFO = "
                     "'Утверждён протокол ранжирования № 123456789012345 от 31.01.2025'")
                      .toInt(),
              1);
    // A confirmed protocol cannot be opened for confirmation again, because the constructor
    // throws.
    EXPECT_EQ(messageOf([] { TProtocolConfirm again(21); }),
              QStringLiteral("Протокол уже утверждён"));
}

TEST_F(ProtocolsTest, TheListsCommandsFollowTheRowAndTheRights)
{
    const qint64 variant = addDiscipline(902);
    addStudent(7001, QStringLiteral("Аа"), variant, 902);
    addSheet(variant + 1, QDate(2024, 12, 20), {{7001, R{90, 60}}});
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    auto m = master(902);
    const QVariant parent = create(*m);
    m.reset();

    TProtocols list(&m_application);
    ASSERT_TRUE(list.Locate(parent));
    // A fresh unconfirmed protocol may be confirmed, deleted and printed.
    EXPECT_TRUE(list.CanConfirm());
    EXPECT_TRUE(list.CanDelete());
    EXPECT_TRUE(list.CanPrint());
    EXPECT_FALSE(list.CanCreateRelative()); // not confirmed
    confirm(parent);
    list.Refresh();
    EXPECT_FALSE(list.CanConfirm());
    EXPECT_TRUE(list.CanCreateRelative());

    TProtocolMasterArgs args;
    args.ParentProtocolID = parent;
    {
        TProtocolMaster child(*DM->DB(), &m_application, args);
        // The child is created in a scope, so its master is gone before the list refreshes.
        create(child);
    }
    list.Refresh();
    ASSERT_TRUE(list.Locate(parent));
    EXPECT_FALSE(list.CanCreateRelative()); // it has its dependent one
    EXPECT_EQ(list.List().rowCount(), 2);
    // Filters narrow the list by column. Discipline 1 has no protocols, and a null DEPARTMENTID
    // value leaves both rows of 902 in view.
    list.SetFilter(QStringLiteral("DISCIPLINEID"), 1);
    EXPECT_EQ(list.List().rowCount(), 0);
    list.SetFilter(QStringLiteral("DISCIPLINEID"), 902);
    list.SetFilter(QStringLiteral("DEPARTMENTID"), QVariant());
    EXPECT_EQ(list.List().rowCount(), 2);

    // The parent cannot go while its dependent protocol exists; declining deletes nothing.
    ASSERT_TRUE(list.Locate(parent));
    QStringList questions;
    bool answer = false;
    // Confirm stands in for the question box: it records each question and returns the prepared
    // answer.
    list.Confirm = [&](const QString &text) {
        questions << text;
        return answer;
    };
    // Declining returns false after asking once. Accepting throws, since the parent still has its
    // child, and both rows remain.
    EXPECT_FALSE(list.Delete());
    EXPECT_EQ(questions, QStringList{"Вы действительно хотите удалить текущий протокол?"});
    answer = true;
    EXPECT_NE(messageOf([&] { list.Delete(); }), QStringLiteral("(no error)"));
    EXPECT_EQ(scalar("select count(*) from RANKING_PROTOCOLS").toInt(), 2);
}

TEST_F(ProtocolsTest, AnOperatorNeedsTheRights)
{
    sql(QStringLiteral(
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE) values (903, 'Д')"));
    sql(QStringLiteral("insert into RANKING_PROTOCOLS (PROTOCOLID, EDUYEAR, SEMESTER, "
                       "DISCIPLINEID, SPECIALITYID, CREATEDATE) values (31, 2024, 1, 903, 1, "
                       "'2025-01-10')"));
    // PETROV has only ProtocolsView, so the list allows printing but not confirming or deleting.
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("PETROV"), QStringLiteral("ProtocolsView")));
    TProtocols list(&m_application);
    ASSERT_TRUE(list.Locate(31));
    EXPECT_TRUE(list.CanPrint());
    EXPECT_FALSE(list.CanConfirm());
    EXPECT_FALSE(list.CanDelete());
    list.Confirm = [](const QString &) { return true; };
    // Delete and Ok still check the rights themselves. Calling them past the disabled commands
    // fails with Недостаточно прав, and the number stays empty.
    EXPECT_TRUE(messageOf([&] { list.Delete(); }).startsWith(QStringLiteral("Недостаточно прав")));
    TProtocolConfirm confirm(31);
    confirm.SetNumber(QStringLiteral("5"));
    EXPECT_TRUE(messageOf([&] { confirm.Ok(); }).startsWith(QStringLiteral("Недостаточно прав")));
    EXPECT_EQ(scalar("select count(*) from RANKING_PROTOCOLS where PROTOCOLNUM is null").toInt(),
              1);
}

TEST_F(ProtocolsTest, DeletingTellsTheGradeBookWhenItIsOpen)
{
    sql(QStringLiteral(
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE) values (904, 'Д')"));
    for (int id : {41, 42})
        sql(QStringLiteral("insert into RANKING_PROTOCOLS (PROTOCOLID, EDUYEAR, SEMESTER, "
                           "DISCIPLINEID, SPECIALITYID, CREATEDATE) values (%1, 2024, 1, 904, 1, "
                           "'2025-01-10')")
                    .arg(id));
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    // A fake grade-book plugin is registered under the MarkBook name and logs the actions it
    // receives.
    RegisterServer(VELMOR_TEST_PLUGIN_DIR "/libvelmtest_fakemarkbook.so");
    m_application.Plugins()->Update();
    TProtocols list(&m_application);
    list.Confirm = [](const QString &) { return true; };

    ASSERT_TRUE(list.Locate(41));
    // While the plugin is not connected, the deletion goes through without calling it.
    EXPECT_TRUE(list.Delete());
    EXPECT_TRUE(m_log.Lines(QStringLiteral("FakeMarkBook:")).isEmpty()); // not connected

    IVelmPluginItem *markBook = m_application.Plugins()->Item(QStringLiteral("MarkBook"));
    markBook->SetConnect(true);
    ASSERT_TRUE(list.Locate(42));
    // Once connected, one deletion sends it one Update action, and both deletions are journalled
    // with type '-'.
    EXPECT_TRUE(list.Delete());
    EXPECT_EQ(m_log.Lines(QStringLiteral("FakeMarkBook: Action=Update")).size(), 1);
    EXPECT_EQ(scalar("select count(*) from RANKING_PROTOCOLS").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from JOURNAL_ACTIONS where ACTIONTYPE = '-'").toInt(), 2);
    markBook->SetConnect(false);
}

TEST_F(ProtocolsTest, TheToolCreatesOrWritesNothing)
{
    const qint64 variant = addDiscipline(905);
    addStudent(7101, QStringLiteral("Аа"), variant, 905);
    addStudent(7102, QStringLiteral("Бб"), variant, 905);
    addSheet(variant + 1, QDate(2024, 12, 20), {{7101, R{170, 100}}, {7102, R{150, 100}}});
    // Runs the tool as a separate process on the fixture's database file with the installation
    // options. Returns its exit code and fills both output streams.
    const auto run = [this](const QStringList &args, QString *out, QString *err) {
        QProcess tool;
        tool.start(QStringLiteral(VELMOR_PROTOCOLS_TOOL),
                   QStringList{QStringLiteral("create"),
                               QStringLiteral("--options"),
                               QStringLiteral(VELMOR_SOURCE_DIR "/installation/options"),
                               m_db.path()}
                           + args);
        tool.waitForFinished(60000);
        *out = QString::fromLocal8Bit(tool.readAllStandardOutput());
        *err = QString::fromLocal8Bit(tool.readAllStandardError());
        return tool.exitCode();
    };
    QString out, err;
    // 31.02.2025 is no date, discipline 9999 is unknown and semester 2 has no students. Each run
    // exits non-zero, and none writes a protocol.
    EXPECT_NE(run({"2024", "1", "905", "1", "--date", "31.02.2025"}, &out, &err), 0);
    EXPECT_TRUE(err.contains(QStringLiteral("not a date"))) << err.toStdString();
    EXPECT_NE(run({"2024", "1", "9999", "1"}, &out, &err), 0);
    EXPECT_TRUE(err.contains(QStringLiteral("Дисциплина 9999 не найдена"))) << err.toStdString();
    EXPECT_NE(run({"2024", "2", "905", "1"}, &out, &err), 0); // nobody in that semester
    EXPECT_EQ(scalar("select count(*) from RANKING_PROTOCOLS").toInt(), 0);

    // With --absolute and --date the run succeeds, and its last output line is PROTOCOLID=
    // followed by the new id.
    ASSERT_EQ(run({"2024", "1", "905", "1", "--absolute", "--date", "20.01.2025"}, &out, &err), 0)
            << err.toStdString();
    const QString last = out.trimmed().split('\n').last();
    ASSERT_TRUE(last.startsWith(QStringLiteral("PROTOCOLID="))) << out.toStdString();
    // mid(11) skips the eleven characters of PROTOCOLID=.
    const QVariant id = last.mid(11);
    EXPECT_EQ(ranking(id), (QStringList{"Аа:B", "Бб:C"}));
    // The --date value 20.01.2025 becomes the stored CREATEDATE.
    EXPECT_EQ(scalar("select CREATEDATE from RANKING_PROTOCOLS").toDate(), QDate(2025, 1, 20));
}

TEST_F(ProtocolsTest, ExecuteRefusesBadParametersBeforeAnyWindow)
{
    sql(QStringLiteral(
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE) values (906, 'Д')"));
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    RegisterServer(VELMOR_PROTOCOLS_PLUGIN);
    m_application.Plugins()->Update();
    IVelmPluginItem *item = m_application.Plugins()->Item(QStringLiteral("Protocols"));
    item->SetConnect(true);
    // Each call builds a parameter set from name and value pairs and runs Execute. A false result
    // is turned into the error text false, so both outcomes compare as strings.
    const auto execute
            = [item](std::initializer_list<std::pair<const char *, const char *>> entries) {
                  const std::unique_ptr<ILxParams> params = CoLxParams::Create();
                  for (const auto &[name, value] : entries)
                      params->SetValue(QString::fromLatin1(name), QString::fromUtf8(value));
                  return messageOf([&] {
                      const QVariant result = item->Execute(params.get());
                      if (!result.toBool())
                          throw LxError(QStringLiteral("false"));
                  });
              };
    // An unknown action raises no error and only returns false.
    EXPECT_EQ(execute({{"Action", "NoSuchAction"}}), QStringLiteral("false"));
    // The lower-case action name is accepted, since the parameter check is reached. PROTOCOLID
    // must be an integer and must exist.
    EXPECT_EQ(execute({{"Action", "protocolsview"}, {"PROTOCOLID", "12a"}}),
              QStringLiteral("Параметр \"PROTOCOLID\" должен быть целым числом: \"12a\""));
    EXPECT_EQ(execute({{"Action", "ProtocolsView"}, {"PROTOCOLID", "424242"}}),
              QStringLiteral("Протокол 424242 не найден"));
    EXPECT_EQ(execute({{"Action", "ProtocolCreate"},
                       {"EDUYEAR", "2024"},
                       {"SEMESTER", "один"},
                       {"DISCIPLINEID", "906"}}),
              QStringLiteral("Параметр \"SEMESTER\" должен быть целым числом: \"один\""));
    // An unknown parent is refused by its id even though no year, semester or discipline is given.
    EXPECT_EQ(execute({{"Action", "ProtocolCreate"}, {"ParentProtocolID", "77"}}),
              QStringLiteral("Протокол 77 не найден"));
    // The register's current student has no speciality.
    EXPECT_EQ(execute({{"Action", "ProtocolCreate"},
                       {"EDUYEAR", "2024"},
                       {"SEMESTER", "1"},
                       {"DISCIPLINEID", "906"}}),
              QStringLiteral("У текущего студента не указана специальность"));
    // None of the refused calls left a protocol behind.
    EXPECT_EQ(scalar("select count(*) from RANKING_PROTOCOLS").toInt(), 0);
    item->SetConnect(false);
}

TEST_F(ProtocolsTest, TheDemoRanksTheCohortItFinds)
{
    // Two disciplines on sheets, the first with more students and a retake.
    const qint64 first = addDiscipline(907);
    // Discipline 907 gets students 7201 to 7206 scoring 150 to 175 and student 7210 with a retake.
    // Discipline 908 reuses 7201 to 7203 with empty names.
    const qint64 second = addDiscipline(908);
    for (int i = 0; i < 6; ++i) {
        addStudent(7201 + i, QStringLiteral("Студент %1").arg(i), first, 907);
        addSheet(first + 1, QDate(2024, 12, 20), {{7201 + i, R{150 + i * 5, 60 + i}}});
    }
    addStudent(7210, QStringLiteral("Студент 9"), first, 907);
    addSheet(first + 1, QDate(2024, 12, 20), {{7210, R{80, 30}}});
    addSheet(first + 1, QDate(2025, 1, 15), {{7210, R{140, 60}}}, true);
    for (int i = 0; i < 3; ++i) {
        addStudent(7201 + i, QString(), second, 908);
        addSheet(second + 1, QDate(2024, 12, 22), {{7201 + i, R{160, 70}}});
    }
    // The demo script finds these cohorts on its own and builds the protocols from them.
    DemoProtocols::make(m_db.database(), DemoProtocols::defaultScript());
    EXPECT_EQ(scalar("select count(*) from RANKING_PROTOCOLS").toInt(), 4);
    // Each discipline has its confirmed protocol.
    for (const int discipline : {907, 908})
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from RANKING_PROTOCOLS where "
                                        "DISCIPLINEID = %1 and PROTOCOLNUM is not null and "
                                        "PARENTPROTOCOLID is null")
                                 .arg(discipline))
                          .toInt(),
                  1)
                << discipline;
    // The single dependent protocol is dated 2025-01-16, the day after the retake sheet.
    EXPECT_EQ(scalar("select CREATEDATE from RANKING_PROTOCOLS where PARENTPROTOCOLID is not null")
                      .toDate(),
              QDate(2025, 1, 16));
    EXPECT_EQ(scalar("select count(*) from RANKING_PROTOCOLS where DISCIPLINEID = 908 and "
                     "DEPARTMENTID = 1 and PROTOCOLNUM is null")
                      .toInt(),
              1);
    // Four protocols and their rows: seven students in each of the two for 907, and three in each
    // of the two for 908.
    EXPECT_EQ(scalar("select count(*) from STUDENT2PROTOCOL").toInt(), 7 + 7 + 3 + 3);
}
