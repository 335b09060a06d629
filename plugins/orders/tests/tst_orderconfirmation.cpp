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

struct TypeCase
{
    const char *templateFile;
    const char *setup; // SQL run on the students 101 and 102 first
    QVariantHash answers;
    const char *field;        // the register's field that shows the change
    const char *before;       // its text the day before the order takes effect
    const char *after;        // and on that day
    const char *historyTable; // where the change is dated
    int movement;
    int reason;
};

} // namespace

class ConfirmTypes : public ConfirmFixture
{
protected:
    // The register's value of a field for a student at a date (history mode).
    QString registerValue(const char *field, int student, const QDate &date)
    {
        fb::Transaction tr(*DM->DB());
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
        if (q.hasParam("CurDate"))
            q.setParam("CurDate", date);
        q.execute();
        const QString value = q.next() ? q.value(0).toString().trimmed() : QStringLiteral("?");
        q.close();
        tr.commit();
        return value;
    }
};

TEST_F(ConfirmTypes, EveryOrderTypeChangesItsStudentsFromItsDate)
{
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
    ASSERT_NO_FATAL_FAILURE(start());
    int number = 1;
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.templateFile);
        // Each case on fresh students: the fixture's five, put back as they were.
        sql(QStringLiteral("delete from ORDERS; delete from HS_MOVEMENT; delete from HS_STATUS; "
                           "delete from HS_COURSE; delete from HS_FIO; delete from HS_EDUFORM; "
                           "delete from HS_DEPARTMENT; update STUDENTS set STATUSID = 1, "
                           "DEPARTMENTID = 1, COURSE = 2, EDUFORMID = 'ДН'"));
        if (*c.setup)
            sql(QStringLiteral("update STUDENTS set %1 where STUDENTID in (101, 102)")
                        .arg(QString::fromUtf8(c.setup)));
        m_orders->Open();
        const QString before = registerValue(c.field, 101, QDate(2026, 8, 31));
        const QString other = registerValue(c.field, 103, QDate(2026, 8, 31));
        const int id = order(QLatin1String(c.templateFile), QStringLiteral("101,102"), c.answers);
        const QString num = QString::number(number++);
        ASSERT_TRUE(confirm(id, num)) << logText().toStdString();
        m_confirmation->Apply();
        const QString orderId
                = scalar(QStringLiteral("select ORDERID from ORDERS where ORDERNUM = '%1'")
                                 .arg(num))
                          .toString();
        ASSERT_FALSE(orderId.isEmpty());

        // The register: the old value the day before, the new one on the date; 103 unchanged.
        if (*c.before)
            EXPECT_EQ(registerValue(c.field, 101, QDate(2026, 8, 31)), QString::fromUtf8(c.before));
        EXPECT_EQ(before, registerValue(c.field, 101, QDate(2026, 8, 31)));
        EXPECT_TRUE(registerValue(c.field, 101, QDate(2026, 9, 1))
                            .startsWith(QString::fromUtf8(c.after)));
        EXPECT_TRUE(registerValue(c.field, 102, QDate(2026, 9, 1))
                            .startsWith(QString::fromUtf8(c.after)));
        EXPECT_EQ(registerValue(c.field, 103, QDate(2026, 9, 1)), other);

        // The dated rows: an old one of 01.01.1900 and the order's.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where STUDENTID = 101 and "
                                        "BEGINDATE = '1900-01-01' and ORDERID is null")
                                 .arg(QLatin1String(c.historyTable)))
                          .toInt(),
                  1);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where BEGINDATE = '2026-09-01' "
                                        "and ORDERID = %2")
                                 .arg(QLatin1String(c.historyTable), orderId))
                          .toInt(),
                  2);
        EXPECT_EQ(scalar(QStringLiteral("select list(MOVEMENTID || '/' || REASONID) from "
                                        "HS_MOVEMENT where ORDERID = %1 and BEGINDATE = "
                                        "'2026-09-01'")
                                 .arg(orderId))
                          .toString(),
                  QStringLiteral("%1/%2,%1/%2").arg(c.movement).arg(c.reason));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from STUDENTTOORDER where ORDERID = %1")
                                 .arg(orderId))
                          .toInt(),
                  2);
        // The orders page of the record card.
        fb::Transaction tr(*DM->DB());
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
        ASSERT_TRUE(page.next());
        EXPECT_EQ(page.value(1).toString(), num);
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
