/*
 * Drives order confirmation end to end against a test database. Each test starts the fixture and
 * builds an unconfirmed order from a template for some of the fixture's students. It then confirms
 * that order with a number and an optional date, and checks the register, the dated history
 * tables, the movement rows, the log lines and the journal. ConfirmTypes adds a read of a field's
 * register value at a date, so a test can compare the day before an order takes effect with the
 * day it does. ConfirmScripts writes a confirmation script into a temporary folder and points the
 * confirmation at it. Tests call Apply after a successful confirm before they check the written
 * rows; after a failed confirm, Apply throws LxError.
 */
#include "confirmfixture.h"

#include <lxlib/lxerror.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfields.h>
#include <velmlib/velmutils.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// One order type to check: the template it is built from, the starting state students 101 and 102
// need for it, the answers the template asks for, and what must be seen once it is confirmed and
// applied.
struct TypeCase
{
    // Template file name, also used as the trace label so a failure names its case.
    const char *templateFile;
    const char *setup; // SQL run on the students 101 and 102 first
    // Passed to order() with the template; empty for templates that ask nothing beyond the
    // students.
    QVariantHash answers;
    const char *field;        // the register's field that shows the change
    const char *before;       // its text the day before the order takes effect
    const char *after;        // and on that day
    const char *historyTable; // where the change is dated
    // Expected MOVEMENTID of each of the two HS_MOVEMENT rows dated on the effective date.
    int movement;
    // Expected REASONID of those rows; both are compared as one list such as "3/2,3/2" for the
    // next-course case.
    int reason;
};

} // namespace

// Confirmation tests that read the register through the generated student-list SQL, so a value can
// be checked at any date, not only as the current card shows it.
class ConfirmTypes : public ConfirmFixture
{
protected:
    // The register's value of a field for a student at a date (history mode).
    QString registerValue(const char *field, int student, const QDate &date)
    {
        // A transaction of its own, committed as soon as the single value is read.
        fb::Transaction tr(*DM->DB());
        // Selects the one student's row from the StudentList SQL that FieldsRep generates for
        // STUDENTID and the field; the field name is spliced into the text as it stands.
        fb::Query q(tr,
                    QStringLiteral("select X.%1 from (%2) X where X.STUDENTID = %3")
                            .arg(QLatin1String(field),
                                 FieldsRep().GenerateSQL(QStringLiteral("STUDENTID,")
                                                                 + QLatin1String(field),
                                                         QStringLiteral("StudentList"),
                                                         true,
                                                         -1,
                                                         true))
                            .arg(student));
        // The date is set only when the generated SQL asks for CurDate; otherwise the value read
        // does not depend on it.
        if (q.hasParam("CurDate"))
            q.setParam("CurDate", date);
        q.execute();
        // A student missing from the list reads as "?", which no expected text matches; trimming
        // removes padding so values compare with plain strings.
        const QString value = q.next() ? q.value(0).toString().trimmed() : QStringLiteral("?");
        q.close();
        tr.commit();
        return value;
    }
};

// Runs every order type in turn on the same students and the same effective date, 01.09.2026,
// resetting the tables between cases.
TEST_F(ConfirmTypes, EveryOrderTypeChangesItsStudentsFromItsDate)
{
    // Setup SQL puts 101 and 102 where the order starts from; for example, the return case sets
    // STATUSID = 2 to match its leave "before" text, and graduation sets COURSE = 6. An empty
    // "before" skips the exact text check for that case.
    const TypeCase cases[] = {
            {"nextcourse.rzt", "", {}, "COURSE", "2", "3", "HS_COURSE", 3, 2},
            {"expel.rzt",
             "",
             {{"Reason", 5}},
             "STATUS",
             "Обучается",
             "Отчислен",
             "HS_STATUS",
             10,
             5},
            {"leave.rzt",
             "",
             {{"Reason", 4}},
             "STATUS",
             "Обучается",
             "Академический отпуск",
             "HS_STATUS",
             7,
             4},
            {"return.rzt",
             "STATUSID = 2",
             {},
             "STATUS",
             "Академический отпуск",
             "Обучается",
             "HS_STATUS",
             8,
             14},
            {"reinstate.rzt",
             "STATUSID = 4",
             {{"COURSE", 3}},
             "STATUS",
             "Отчислен",
             "Обучается",
             "HS_STATUS",
             9,
             14},
            {"surname.rzt",
             "",
             {{"NEWLASTNAME", "Петров"}, {"Reason", 13}},
             "FIO",
             "",
             "Петров",
             "HS_FIO",
             12,
             13},
            {"transfer.rzt",
             "",
             {{"NewDepartment", 2}, {"NewEduform", "ЗЧ"}},
             "EDUFORM",
             "",
             "Заочная",
             "HS_EDUFORM",
             5,
             14},
            {"graduate.rzt",
             "COURSE = 6",
             {},
             "STATUS",
             "Обучается",
             "Выпускник",
             "HS_STATUS",
             11,
             8},
            {"enrol.rzt",
             "STATUSID = 6, COURSE = null",
             {{"COURSE", "1"}, {"Reason", 1}},
             "STATUS",
             "Абитуриент",
             "Обучается",
             "HS_STATUS",
             1,
             1},
    };
    // The fixture must start without a fatal failure, or the loop would run on a half-built
    // database.
    ASSERT_NO_FATAL_FAILURE(start());
    // Numbers run 1, 2, 3 … across cases, so each confirmed order can be found by the number it
    // was given.
    int number = 1;
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.templateFile);
        // Each case on fresh students: the fixture's five, put back as they were.
        sql(QStringLiteral("delete from ORDERS; delete from HS_MOVEMENT; delete from HS_STATUS; "
                           "delete from HS_COURSE; delete from HS_FIO; delete from HS_EDUFORM; "
                           "delete from HS_DEPARTMENT; update STUDENTS set STATUSID = 1, "
                           "DEPARTMENTID = 1, COURSE = 2, EDUFORMID = 'ДН'"));
        // Setup touches only 101 and 102; 103 keeps the reset state and serves as the control that
        // no order includes.
        if (*c.setup)
            sql(QStringLiteral("update STUDENTS set %1 where STUDENTID in (101, 102)")
                        .arg(QString::fromUtf8(c.setup)));
        m_orders->Open();
        // Read before the order exists, to check later that the day before still reads the same.
        const QString before = registerValue(c.field, 101, QDate(2026, 8, 31));
        const QString other = registerValue(c.field, 103, QDate(2026, 8, 31));
        // The order covers 101 and 102 only; the returned ID is the unconfirmed order's ID, not
        // the confirmed one.
        const int id = order(QLatin1String(c.templateFile), QStringLiteral("101,102"), c.answers);
        const QString num = QString::number(number++);
        // On failure the log text is printed, since it holds the reason the confirmation was
        // refused.
        ASSERT_TRUE(confirm(id, num)) << logText().toStdString();
        m_confirmation->Apply();
        // The confirmed order is found by its number; its ORDERID links the history, movement and
        // student rows checked below.
        const QString orderId
                = scalar(QStringLiteral("select ORDERID from ORDERS where ORDERNUM = '%1'")
                                 .arg(num))
                          .toString();
        // An empty ID means no ORDERS row carries the number, and every later query would be
        // malformed.
        ASSERT_FALSE(orderId.isEmpty());

        // The register: the old value the day before, the new one on the date; 103 unchanged.
        if (*c.before)
            EXPECT_EQ(registerValue(c.field, 101, QDate(2026, 8, 31)), QString::fromUtf8(c.before));
        // The day before must not move, whether or not an exact "before" text is known for the
        // case.
        EXPECT_EQ(before, registerValue(c.field, 101, QDate(2026, 8, 31)));
        // startsWith, because the register's text may carry more after the expected start.
        EXPECT_TRUE(registerValue(c.field, 101, QDate(2026, 9, 1))
                            .startsWith(QString::fromUtf8(c.after)));
        EXPECT_TRUE(registerValue(c.field, 102, QDate(2026, 9, 1))
                            .startsWith(QString::fromUtf8(c.after)));
        // Student 103 reads on the date exactly as it did before the order.
        EXPECT_EQ(registerValue(c.field, 103, QDate(2026, 9, 1)), other);

        // The dated rows: an old one of 01.01.1900 and the order's.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where STUDENTID = 101 and "
                                        "BEGINDATE = '1900-01-01' and ORDERID is null")
                                 .arg(QLatin1String(c.historyTable)))
                          .toInt(),
                  1);
        // Exactly two rows carry the order on the effective date, one for each ordered student.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where BEGINDATE = '2026-09-01' "
                                        "and ORDERID = %2")
                                 .arg(QLatin1String(c.historyTable), orderId))
                          .toInt(),
                  2);
        // Firebird's list() joins both movement rows with commas; for the expel case the text must
        // be "10/5,10/5".
        EXPECT_EQ(scalar(QStringLiteral("select list(MOVEMENTID || '/' || REASONID) from "
                                        "HS_MOVEMENT where ORDERID = %1 and BEGINDATE = "
                                        "'2026-09-01'")
                                 .arg(orderId))
                          .toString(),
                  QStringLiteral("%1/%2,%1/%2").arg(c.movement).arg(c.reason));
        // Both students are linked to the order, one STUDENTTOORDER row each.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from STUDENTTOORDER where ORDERID = %1")
                                 .arg(orderId))
                          .toInt(),
                  2);
        // The orders page of the record card.
        fb::Transaction tr(*DM->DB());
        // Dates each order of the student by the student's movement row, falling back to the order
        // date, and joins the reason's full text, so a missing reason would drop the row.
        fb::Query page(
                tr,
                QStringLiteral(
                        "SELECT O.ORDERID, O.ORDERNUM, O.ORDERDATE, (coalesce((select "
                        "HSM.BEGINDATE from HS_MOVEMENT HSM where HSM.STUDENTID = STO.STUDENTID "
                        "and HSM.ORDERID = STO.ORDERID), O.ORDERDATE)) as BEGINDATE, "
                        "GR.REASONFULL from STUDENTTOORDER STO inner join ORDERS O on (O.ORDERID "
                        "= STO.ORDERID) inner join GUIDE_REASON GR on (GR.REASONID = "
                        "STO.REASONID) where STO.STUDENTID = ?STUDENTID order by O.ORDERDATE, "
                        "O.ORDERNUM"));
        page.setParam("STUDENTID", 101);
        page.execute();
        // ORDERS was emptied at the start of the case, so this order is the student's only one.
        ASSERT_TRUE(page.next());
        EXPECT_EQ(page.value(1).toString(), num);
        // The begin date comes from HS_MOVEMENT, the effective date, not from the order's own
        // date.
        EXPECT_EQ(page.value(3).toDate(), QDate(2026, 9, 1));
        EXPECT_FALSE(page.value(4).toString().isEmpty());
        EXPECT_FALSE(page.next());
        tr.commit();
        // One log line a student, the unconfirmed order gone.
        EXPECT_EQ(Log.filter(QRegularExpression(QStringLiteral("\\|10\\|0$"))).size(), 2)
                << logText().toStdString();
        EXPECT_EQ(
                scalar(QStringLiteral("select count(*) from NCORDERS where NCORDERID = %1").arg(id))
                        .toInt(),
                0);
    }
}

// Sections are confirmed in one transaction: a failure in the second section must undo the first
// section's course changes and keep the unconfirmed order.
TEST_F(ConfirmFixture, AFailureInTheLastSectionLeavesTheDatabaseAsItWas)
{
    // 103 starts expelled and is made a student only while the expel section is added; it is
    // expelled again before confirming, so the section holds a student its own condition would now
    // leave out.
    sql(QStringLiteral("update STUDENTS set STATUSID = 4 where STUDENTID = 103"));
    ASSERT_NO_FATAL_FAILURE(start());
    const int id = order(QStringLiteral("nextcourse.rzt"), QStringLiteral("101,102"));
    // Answers for the added expel section: its single student and its reason.
    Answers.insert(QStringLiteral("StudentsID"), QStringLiteral("103"));
    Answers.insert(QStringLiteral("Reason"), 5);
    // The template's condition would leave the expelled student out; the script must catch
    // him when the order was made before he was expelled.
    sql(QStringLiteral("update STUDENTS set STATUSID = 1 where STUDENTID = 103"));
    ASSERT_TRUE(m_orders->AddSection(node(QStringLiteral("expel.rzt")), id, SectionPlace::Child));
    // Commits the added section but keeps the orders transaction open for the following steps.
    m_orders->Transaction().commitRetaining();
    sql(QStringLiteral("update STUDENTS set STATUSID = 4 where STUDENTID = 103"));

    EXPECT_FALSE(confirm(id));
    // Back at Entry with no transaction open, so nothing is left to apply and the Apply at the end
    // throws.
    EXPECT_EQ(m_confirmation->CurrentState(), TOrderConfirmation::State::Entry);
    EXPECT_FALSE(m_confirmation->InTransaction());
    // Two red lines are expected: the general failure line, and a line naming the student and the
    // effective date.
    ASSERT_EQ(redLines().size(), 2) << logText().toStdString();
    EXPECT_EQ(redLines()[0], QStringLiteral("\r\nОшибка утверждения приказа.\r\n"));
    EXPECT_TRUE(redLines()[1].contains(QStringLiteral("Васильев"))) << logText().toStdString();
    EXPECT_TRUE(redLines()[1].contains(QStringLiteral("01.09.2026")));
    EXPECT_EQ(confirmedRows(), 0);
    // Both students are still in course 2, so the next-course section's update was rolled back
    // with the failing section.
    EXPECT_EQ(scalar(QStringLiteral("select list(COURSE) from STUDENTS where STUDENTID in (101, "
                                    "102)"))
                      .toString(),
              QStringLiteral("2,2"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from NCORDERS where NCORDERID = %1").arg(id))
                      .toInt(),
              1);
    // Apply with nothing confirmed is an error, not a no-op.
    EXPECT_THROW(m_confirmation->Apply(), LxError);
}

// Verbs in the log agree with each student's SEX column: 102 is set to "Ж" and all others to "М".
TEST_F(ConfirmFixture, TheLogSpeaksOfEachStudentInHisOrHerGender)
{
    ASSERT_NO_FATAL_FAILURE(start());
    sql(QStringLiteral("update STUDENTS set SEX = iif(STUDENTID = 102, 'Ж', 'М')"));
    const int id = order(QStringLiteral("nextcourse.rzt"), QStringLiteral("101,102"));
    ASSERT_TRUE(confirm(id)) << logText().toStdString();
    // Finds the first log line holding the student's name followed by ": " and keeps the text
    // before the first "|", dropping the font size and colour.
    const auto lineOf = [this](int student) {
        const QString fio = scalar(QStringLiteral("select FIO from STUDENTS where STUDENTID = %1")
                                           .arg(student))
                                    .toString();
        return Log.filter(fio + QStringLiteral(": ")).value(0).section(QLatin1Char('|'), 0, 0);
    };
    // The masculine and feminine forms differ only in the verb's ending.
    EXPECT_TRUE(lineOf(101).contains(QStringLiteral(": переведён на следующий курс с 01.09.2026")))
            << lineOf(101).toStdString();
    EXPECT_TRUE(lineOf(102).contains(QStringLiteral(": переведена на следующий курс с 01.09.2026")))
            << lineOf(102).toStdString();
}

// A number already used within three months of the new order's date is refused; further apart, the
// same number is allowed.
TEST_F(ConfirmFixture, ANumberIsRefusedWithinThreeMonthsOfItsDate)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // An existing order 12 dated 01.01.2026; the new one is dated 15.03.2026, about two and a half
    // months later, so it falls inside the window.
    sql(QStringLiteral("insert into ORDERS (ORDERID, ORDERNUM, ORDERDATE) values (-1, '12', "
                       "'2026-01-01')"));
    const int id = order(QStringLiteral("nextcourse.rzt"), QStringLiteral("101"));
    EXPECT_FALSE(confirm(id, QStringLiteral("12"), QStringLiteral("15.03.2026")));
    EXPECT_EQ(redLines().value(1), QStringLiteral("В БД уже существует приказ № 12 от 01.01.2026"));
    // The refused confirmation leaves the count at 1.
    EXPECT_EQ(confirmedRows(), 1);

    // Another number goes; so does the same one more than three months later.
    sql(QStringLiteral("update ORDERS set ORDERDATE = '2026-09-01' where ORDERID = -1"));
    EXPECT_TRUE(confirm(id, QStringLiteral("12"), QStringLiteral("15.03.2026")))
            << logText().toStdString();
    m_confirmation->Apply();
    // Two orders now share number 12, dated months apart.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ORDERS where ORDERNUM = '12'")).toInt(),
              2);
}

// An order with only the standard sections is confirmed once and journalled; a second confirmation
// of the same ID is refused.
TEST_F(ConfirmFixture, AnOrderIsConfirmedOnceAndJournalled)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The standard sections have no script: the order is confirmed with its text alone.
    const int id = m_orders->NewOrder();
    m_orders->Transaction().commitRetaining();
    // The number is given with spaces around it; the stored number below is "7-к", so it is
    // trimmed.
    ASSERT_TRUE(confirm(id, QStringLiteral(" 7-к "))) << logText().toStdString();
    EXPECT_EQ(Log.last(), QStringLiteral("Приказ утверждён успешно.\r\n|11|16711680"));
    m_confirmation->Apply();
    EXPECT_FALSE(m_confirmation->InTransaction());
    // Only one ORDERS row exists here, so a single-value select reads that order.
    EXPECT_EQ(scalar(QStringLiteral("select ORDERNUM || '/' || ORDERDATE || '/' || DEPARTMENTID "
                                    "from ORDERS"))
                      .toString(),
              QStringLiteral("7-к/2026-09-01/1"));
    EXPECT_TRUE(scalar(QStringLiteral("select ORDERTEXT from ORDERS"))
                        .toString()
                        .startsWith(QStringLiteral("{\\rtf")));
    // The journal row of type '!' records the confirmation, with the order's number and date and
    // the module's name.
    EXPECT_EQ(scalar(QStringLiteral("select ACTIONINFO || '/' || MODULENAME from JOURNAL_ACTIONS "
                                    "where ACTIONTYPE = '!'"))
                      .toString(),
              QStringLiteral("Утверждение приказа № 7-к от 01.09.2026/Неутверждённые приказы"));
    // No script ran, so no movement rows were written.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from HS_MOVEMENT")).toInt(), 0);

    // Confirming it again (another window had it still) finds nothing.
    EXPECT_FALSE(confirm(id, QStringLiteral("8")));
    EXPECT_EQ(redLines().value(1), QStringLiteral("Приказ не найден."));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ORDERS")).toInt(), 1);
}

TEST_F(ConfirmFixture, BadInputIsRefusedAndNothingIsWritten)
{
    struct Case
    {
        const char *what;
        const char *setup;
        const char *students;
        const char *number;
        const char *date;
        const char *message;
    };
    // Each case expects its own refusal: a history row already on the date, a student already in
    // course 6, an empty number, a 13-character number, and the impossible date 31.02.2026. The
    // last three share the same message text.
    const Case cases[] = {
            {"a row at the date",
             "insert into HS_COURSE (STUDENTID, BEGINDATE, COURSE) values (102, '2026-09-01', 2)",
             "101,102",
             "1",
             "01.09.2026",
             "(HS_COURSE) уже есть запись на 01.09.2026: Борисов"},
            {"a last-year student",
             "update STUDENTS set COURSE = 6 where STUDENTID = 101",
             "101,102",
             "1",
             "01.09.2026",
             "Уже на последнем курсе на 01.09.2026: Андреев"},
            {"no number", "", "101", "", "01.09.2026", "дд.мм.гггг"},
            {"a number too long", "", "101", "1234567890123", "01.09.2026", "дд.мм.гггг"},
            {"no date", "", "101", "1", "31.02.2026", "дд.мм.гггг"},
    };
    ASSERT_NO_FATAL_FAILURE(start());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Resets courses and history each round, so one case's setup does not carry into the next.
        sql(QStringLiteral("delete from HS_COURSE; update STUDENTS set COURSE = 2"));
        const int id = order(QStringLiteral("nextcourse.rzt"), QString::fromUtf8(c.students));
        // Setup runs after the order is built, so the bad state appears only between building and
        // confirming.
        if (*c.setup)
            sql(QString::fromUtf8(c.setup));
        // Counted per case, since earlier refused cases may leave their own unconfirmed orders
        // behind.
        const int before = confirmedRows();
        EXPECT_FALSE(confirm(id, QString::fromUtf8(c.number), QString::fromUtf8(c.date)));
        EXPECT_TRUE(redLines().value(1).contains(QString::fromUtf8(c.message)))
                << logText().toStdString();
        EXPECT_EQ(confirmedRows(), before);
    }
}

// Student 102 is put in both the next-course section and a leave section, and confirmation is
// refused before anything is written.
TEST_F(ConfirmFixture, AStudentInTwoSectionsIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int id = order(QStringLiteral("nextcourse.rzt"), QStringLiteral("101,102"));
    Answers.insert(QStringLiteral("StudentsID"), QStringLiteral("102"));
    Answers.insert(QStringLiteral("Reason"), 4);
    ASSERT_TRUE(m_orders->AddSection(node(QStringLiteral("leave.rzt")), id, SectionPlace::Child));
    m_orders->Transaction().commitRetaining();
    EXPECT_FALSE(confirm(id));
    EXPECT_EQ(
            redLines().value(1),
            QStringLiteral("Студент включён в несколько разделов приказа от 01.09.2026: Борисов"));
    EXPECT_EQ(confirmedRows(), 0);
}

// Scripts of a folder of the test's own, beside the installation's library.
class ConfirmScripts : public ConfirmFixture
{
protected:
    // Copies the installation's orderlib.pas into the temporary folder, writes the text as
    // nextcourse.cfm beside it, and points the confirmation's OrdersPath there. QFile::copy fails
    // when the target already exists, so callers remove the old copy first.
    void script(const QString &text)
    {
        ASSERT_TRUE(
                QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/installation/orders/orderlib.pas"),
                            m_dir.filePath(QStringLiteral("orderlib.pas"))));
        QFile file(m_dir.filePath(QStringLiteral("nextcourse.cfm")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        m_confirmation->OrdersPath = m_dir.path();
    }
    // Deleted with its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// Each script failure (a compile error, Abort, a raised exception, a Commit inside the script, and
// a failing statement) must be shown in red and roll the confirmation back.
TEST_F(ConfirmScripts, AScriptErrorIsShownInTheLogAndRollsBack)
{
    struct Case
    {
        const char *what;
        const char *script;
        const char *message;
    };
    const Case cases[] = {
            {"compile", "begin\n  X := ;\nend.", "nextcourse.cfm\r\nPos: 2:"},
            {"abort", "begin\n  Abort;\nend.", "Operation aborted"},
            {"raise", "begin\n  raise Exception.Create('Нет данных');\nend.", "Нет данных"},
            {"commit", "begin\n  Tran.Commit;\nend.", "Commit в сценарии недопустим"},
            {"statement",
             "begin\n  Utils.ExecSQL('update STUDENTZ set COURSE = 1 where STUDENTID = "
             ":PARTITIONID');\nend.",
             "STUDENTZ"},
    };
    ASSERT_NO_FATAL_FAILURE(start());
    // Saved so each case can check that running a script leaves the working directory where it
    // was.
    const QString cwd = QDir::currentPath();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int id = order(QStringLiteral("nextcourse.rzt"), QStringLiteral("101"));
        // Removes the previous round's copy so script()'s copy succeeds again.
        QFile::remove(m_dir.filePath(QStringLiteral("orderlib.pas")));
        script(QString::fromUtf8(c.script));
        EXPECT_FALSE(confirm(id));
        EXPECT_TRUE(redLines().last().contains(QString::fromUtf8(c.message)))
                << logText().toStdString();
        EXPECT_EQ(confirmedRows(), 0);
        EXPECT_EQ(QDir::currentPath(), cwd);
    }
    // The failed statement is in both logs: in red with the error, in the log file with its
    // values.
    EXPECT_EQ(redLines().size(), 3);
    EXPECT_TRUE(m_log.Text().contains(QStringLiteral("update STUDENTZ set COURSE = 1 where "
                                                     "STUDENTID = ")));
    // In the log file the statement has its parameter replaced by a number and is followed by the
    // database error text.
    EXPECT_TRUE(m_log.Text().contains(
            QRegularExpression(QStringLiteral("where STUDENTID = \\d+\r\n\r\nDynamic SQL"))))
            << m_log.Text().toStdString();
}

// The script reads the order's parameters through Params, writes one green line through Utils, and
// checks through DB that the new ORDERS row is already visible inside the confirmation.
TEST_F(ConfirmScripts, AScriptReadsItsParametersAndDeclinesNames)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // With declension off, GetFIOPadeg returns the name as given, which the expected line relies
    // on.
    m_application.UserOptions()->SetValue(QStringLiteral("DeclentionFIO"), false);
    const int id = order(QStringLiteral("nextcourse.rzt"), QStringLiteral("101"));
    script(QStringLiteral(R"(uses 'orderlib.pas';
begin
  if not Params.Exists('PARTITIONID') then raise Exception.Create('no PARTITIONID');
  Utils.MsgOut(Params['ORDERNUM'] + '|' + FormatDateTime('dd.mm.yyyy', Params['ORDERDATE']) + '|' +
    VarToStr(Params.Item('REASONID').Value) + '|' + Utils.GetFIOPadeg('Иванов Иван Иванович', 1, 2), 10, clGreen);
  if DB.QueryValue('select count(*) from ORDERS where ORDERNUM = ''5''') <> 1 then
    raise Exception.Create('the order row is not seen');
end.)"));
    ASSERT_TRUE(confirm(id, QStringLiteral("5"))) << logText().toStdString();
    // REASONID 2 is the next-course reason, matching that case's reason in ConfirmTypes; the line
    // ends with the size and colour the script passed.
    EXPECT_TRUE(Log.contains(QStringLiteral("5|01.09.2026|2|Иванов Иван Иванович|10|32768")))
            << Log.join(QLatin1Char('\n')).toStdString();
    // Cancel after a successful confirmation must leave no confirmed rows.
    m_confirmation->Cancel();
    EXPECT_EQ(confirmedRows(), 0);
}

// A non-administrator login whose rights include OrdersConfirm confirms the order, and the journal
// records that login.
TEST_F(ConfirmFixture, AnOperatorConfirmsWithTheRightToConfirm)
{
    ASSERT_NO_FATAL_FAILURE(
            start(QStringLiteral("PETROV"),
                  QStringLiteral("OrdersView=1\r\nOrdersEdit=1\r\nOrdersConfirm=1")));
    const int id = order(QStringLiteral("nextcourse.rzt"), QStringLiteral("101,102"));
    ASSERT_TRUE(confirm(id, QStringLiteral("31"))) << logText().toStdString();
    m_confirmation->Apply();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from HS_COURSE where ORDERID is not null"))
                      .toInt(),
              2);
    EXPECT_EQ(scalar(QStringLiteral("select USERNAME from JOURNAL_ACTIONS where ACTIONTYPE = '!'"))
                      .toString(),
              QStringLiteral("PETROV"));
}

// The same login without OrdersConfirm is refused with the action's name, and nothing is written.
TEST_F(ConfirmFixture, AnOperatorWithoutTheRightConfirmsNothing)
{
    ASSERT_NO_FATAL_FAILURE(
            start(QStringLiteral("PETROV"), QStringLiteral("OrdersView=1\r\nOrdersEdit=1")));
    const int id = order(QStringLiteral("nextcourse.rzt"), QStringLiteral("101"));
    EXPECT_FALSE(confirm(id, QStringLiteral("32")));
    EXPECT_EQ(redLines().value(1),
              QStringLiteral("Недостаточно прав для выполнения действия "
                             "\"actNCOrdersConfirmOrder\""));
    EXPECT_EQ(confirmedRows(), 0);
}

// Course history for 101 is 2 from 1900 and 4 from 2027, and the card shows 4. Confirming next
// course from 01.09.2026 adds 3 between them, but the card keeps 4 because a later row exists; 102
// has no later row, so its card moves to 3.
TEST_F(ConfirmFixture, ALaterRowKeepsTheCardsValue)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int id = order(QStringLiteral("nextcourse.rzt"), QStringLiteral("101,102"));
    sql(QStringLiteral("insert into HS_COURSE (STUDENTID, BEGINDATE, COURSE) values (101, "
                       "'1900-01-01', 2);"
                       "insert into HS_COURSE (STUDENTID, BEGINDATE, COURSE) values (101, "
                       "'2027-01-01', 4);"
                       "update STUDENTS set COURSE = 4 where STUDENTID = 101"));
    ASSERT_TRUE(confirm(id)) << logText().toStdString();
    m_confirmation->Apply();
    EXPECT_EQ(scalar(QStringLiteral("select list(COURSE, '/') from (select COURSE from HS_COURSE "
                                    "where STUDENTID = 101 order by BEGINDATE)"))
                      .toString(),
              QStringLiteral("2/3/4"));
    EXPECT_EQ(scalar(QStringLiteral("select list(STUDENTID || ':' || COURSE) from STUDENTS where "
                                    "STUDENTID in (101, 102)"))
                      .toString(),
              QStringLiteral("101:4,102:3"));
}
