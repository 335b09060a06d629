// Demo data: the number of students asked for, each with a consistent history made partly by
// confirmed orders, and the same rows again for the same seed.

#include "installationfixture.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QCryptographicHash>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const char *const tables[] = {"STUDENTS",
                              "HS_MOVEMENT",
                              "HS_FIO",
                              "HS_DEPARTMENT",
                              "HS_SPECIALITY",
                              "HS_COURSE",
                              "HS_GROUPNUM",
                              "HS_EDUFORM",
                              "HS_EDUBASIS",
                              "HS_STATUS",
                              "ORDERS"};

// A digest of every row of the student tables, in key order.
QByteArray digest(fb::Database &db)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    fb::Transaction tr(db);
    for (const char *table : tables) {
        const QString name = QString::fromLatin1(table);
        const QString order = name == u"STUDENTS"_s ? u"STUDENTID"_s
                              : name == u"ORDERS"_s ? u"ORDERID"_s
                                                    : u"STUDENTID, BEGINDATE"_s;
        fb::Query q(tr, u"select * from %1 order by %2"_s.arg(QString::fromLatin1(table), order));
        q.execute();
        while (q.next()) {
            for (int i = 0; i < q.fieldCount(); ++i)
                hash.addData(q.value(i).toString().toUtf8() + '\x1f');
            hash.addData("\n");
        }
    }
    tr.commit();
    return hash.result();
}

std::unique_ptr<fb::Database> demo(InstallationFixture &fixture, const QString &name, quint64 seed)
{
    InstallOptions o = fixture.options(name);
    o.demo.students = 400;
    o.demo.seed = seed;
    o.demo.year = 2025;
    return fixture.install(o);
}

} // namespace

TEST(DemoData, EveryStudentHasAConsistentHistory)
{
    InstallationFixture fixture;
    const auto db = demo(fixture, u"demo.fdb"_s, 7);
    fb::Transaction tr(*db);
    auto count = [&](const QString &sql) { return fb::Query::scalar(tr, sql).toInt(); };

    // Applicants (status 6) wait for the demo's enrolment order: they have no history yet.
    EXPECT_EQ(count(u"select count(*) from STUDENTS where STATUSID <> 6"_s), 400);
    EXPECT_GT(count(u"select count(*) from STUDENTS where STATUSID = 6"_s), 0);
    for (const char *table : tables) {
        if (QLatin1String(table) == "ORDERS")
            continue;
        SCOPED_TRACE(table);
        EXPECT_EQ(count(u"select count(*) from STUDENTS S where S.STATUSID <> 6 and not exists "
                        "(select 1 from %1 H where H.STUDENTID = S.STUDENTID)"_s.arg(
                                QString::fromLatin1(table))),
                  0);
    }
    // The register's columns hold the newest value of each history.
    const QString newest = u"select count(*) from STUDENTS S join %1 H on H.STUDENTID = "
                           "S.STUDENTID and H.BEGINDATE = (select max(BEGINDATE) from %1 M "
                           "where M.STUDENTID = S.STUDENTID) where H.%2 is distinct from S.%2"_s;
    const std::pair<const char *, const char *> columns[] = {{"HS_COURSE", "COURSE"},
                                                             {"HS_GROUPNUM", "GROUPNUM"},
                                                             {"HS_STATUS", "STATUSID"},
                                                             {"HS_EDUBASIS", "EDUBASISID"},
                                                             {"HS_FIO", "FIO"},
                                                             {"HS_SPECIALITY", "SPECIALITYID"},
                                                             {"HS_EDUFORM", "EDUFORMID"},
                                                             {"HS_DEPARTMENT", "DEPARTMENTID"}};
    for (const auto &[table, column] : columns) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(newest.arg(QString::fromLatin1(table), QString::fromLatin1(column))), 0);
    }
    // Both sexes, patronymics, the archive holds the expelled and the graduates.
    EXPECT_GT(count(u"select count(*) from STUDENTS where SEX = 'М'"_s), 0);
    EXPECT_GT(count(u"select count(*) from STUDENTS where SEX = 'Ж'"_s), 0);
    EXPECT_EQ(count(u"select count(*) from STUDENTS where MIDDLENAME is null"_s), 0);
    EXPECT_EQ(
            count(u"select count(*) from STUDENTS where ARCHIVE = 1 and STATUSID not in (4, 5)"_s),
            0);
    EXPECT_EQ(count(u"select count(distinct RECORDBOOKNUM) from STUDENTS"_s), 400);
    // Nothing in the future of the described year's autumn.
    EXPECT_EQ(count(u"select count(*) from HS_MOVEMENT where BEGINDATE > DATE '2025-09-01'"_s), 0);
    EXPECT_EQ(count(u"select count(*) from PARAMETERS where PARAMETERVALUE is null"_s), 0);
}

TEST(DemoData, SameSeedGivesTheSameRows)
{
    InstallationFixture fixture;
    const QByteArray first = digest(*demo(fixture, u"a.fdb"_s, 42));
    EXPECT_EQ(digest(*demo(fixture, u"b.fdb"_s, 42)), first);
    EXPECT_NE(digest(*demo(fixture, u"c.fdb"_s, 43)), first);
}

TEST(DemoData, RecentHistoryComesFromOrdersAndTheRestWasEnteredByHand)
{
    InstallationFixture fixture;
    const auto db = demo(fixture, u"demo.fdb"_s, 7);
    fb::Transaction tr(*db);
    auto count = [&](const QString &sql) { return fb::Query::scalar(tr, sql).toInt(); };

    // Numbered, dated orders of the faculties; a number is not given twice in a year.
    EXPECT_GT(count(u"select count(*) from ORDERS"_s), 20);
    EXPECT_EQ(count(u"select count(*) from ORDERS where ORDERNUM is null or ORDERDATE is null "
                    "or ORDERTEXT is null or DEPARTMENTID is null"_s),
              0);
    {
        const QRegularExpression number(u"^[1-9][0-9]*-[укс]$"_s);
        fb::Query q(tr, u"select ORDERNUM from ORDERS"_s);
        q.execute();
        while (q.next())
            EXPECT_TRUE(number.match(q.value(0).toString()).hasMatch())
                    << q.value(0).toString().toStdString();
    }
    EXPECT_EQ(count(u"select count(*) from (select ORDERNUM, extract(year from ORDERDATE) "
                    "as Y from ORDERS group by 1, 2 having count(*) > 1)"_s),
              0);
    // An order is signed before or on the day it takes effect, not before the system kept
    // orders (June three years before), and concerns the student's faculty.
    EXPECT_EQ(count(u"select count(*) from HS_MOVEMENT H join ORDERS O on O.ORDERID = H.ORDERID "
                    "join STUDENTS S on S.STUDENTID = H.STUDENTID where O.ORDERDATE > H.BEGINDATE "
                    "or O.ORDERDATE < DATE '2022-06-01' or O.DEPARTMENTID <> S.DEPARTMENTID"_s),
              0);
    EXPECT_EQ(count(u"select count(*) from ORDERS O where not exists (select 1 from HS_MOVEMENT "
                    "H where H.ORDERID = O.ORDERID)"_s),
              0);

    const char *const history[] = {"HS_MOVEMENT",
                                   "HS_FIO",
                                   "HS_DEPARTMENT",
                                   "HS_SPECIALITY",
                                   "HS_COURSE",
                                   "HS_GROUPNUM",
                                   "HS_EDUFORM",
                                   "HS_EDUBASIS",
                                   "HS_STATUS"};
    for (const char *table : history) {
        SCOPED_TRACE(table);
        // What was held since admission was entered by hand.
        EXPECT_EQ(count(u"select count(*) from %1 where BEGINDATE = DATE '1900-01-01' and "
                        "ORDERID is not null"_s.arg(QString::fromLatin1(table))),
                  0);
        // A row made by an order was made together with the movement it records.
        EXPECT_EQ(count(u"select count(*) from %1 H where H.ORDERID is not null and not exists "
                        "(select 1 from HS_MOVEMENT M where M.STUDENTID = H.STUDENTID and "
                        "M.BEGINDATE = H.BEGINDATE and M.ORDERID = H.ORDERID)"_s.arg(
                                QString::fromLatin1(table))),
                  0);
    }
    // The card's history shows both kinds of dated rows: older ones entered by hand, recent
    // ones from orders, for every kind of movement.
    EXPECT_GT(count(u"select count(*) from HS_MOVEMENT where ORDERID is null"_s), 0);
    EXPECT_GT(count(u"select count(*) from HS_COURSE where ORDERID is null and BEGINDATE > "
                    "DATE '1900-01-01'"_s),
              0);
    EXPECT_EQ(count(u"select count(distinct MOVEMENTID) from HS_MOVEMENT where ORDERID is not "
                    "null"_s),
              count(u"select count(distinct MOVEMENTID) from HS_MOVEMENT"_s));
    // The admission order's number is the one on the student's record.
    EXPECT_EQ(count(u"select count(*) from HS_MOVEMENT H join ORDERS O on O.ORDERID = H.ORDERID "
                    "join STUDENTS S on S.STUDENTID = H.STUDENTID where H.MOVEMENTID = 1 and "
                    "O.ORDERNUM is distinct from S.ADMISSIONORDER"_s),
              0);
    // The history window's statement shows the numbers.
    fb::Query q(tr,
                u"select HS.STUDENTID, HS.BEGINDATE, HS.COURSE, O.ORDERNUM from HS_COURSE HS "
                "left join ORDERS O on O.ORDERID = HS.ORDERID where HS.STUDENTID = (select first "
                "1 STUDENTID from STUDENTS where COURSE = 2 and STATUSID = 1) and ( not "
                "HS.COURSE is null) order by HS.BEGINDATE"_s);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.isNull(3)); // since admission
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(3).toString().endsWith(u"-у"_s)) << q.value(3).toString().toStdString();
    tr.commit();
}

// The demo's dean's offices log in and see their own faculty; the methodologist sees no
// students of his own and holds no administration.
TEST(DemoData, TheDemoUsersWorkTheirOwnFaculty)
{
    InstallationFixture fixture;
    const auto db = demo(fixture, u"demo.fdb"_s, 7);
    const fb::ConnectParams sysdba = db->params();
    db->disconnect();
    const std::pair<QString, int> users[]
            = {{u"DEKANAT_LF"_s, 1}, {u"DEKANAT_PF"_s, 2}, {u"METODIST"_s, 0}};
    for (const auto &[user, department] : users) {
        SCOPED_TRACE(user.toStdString());
        fb::Database login;
        fb::ConnectParams params = sysdba;
        params.userName = user;
        params.password = u"demo"_s;
        params.role = u"VELMOR_OPERATOR"_s;
        login.setParams(params);
        login.connect();
        fb::Transaction tr(login);
        auto count = [&](const QString &sql) { return fb::Query::scalar(tr, sql).toInt(); };
        EXPECT_EQ(count(u"select MATCHED from SP_CHECK_PASSWORD('ZGVtbw==', 'ZGVtbw==')"_s), 1);
        const int own = count(
                u"select count(*) from STUDENTS S join VW_USERACCESS A on A.UGNAME = S.OWNER"_s);
        if (department)
            EXPECT_EQ(own,
                      count(u"select count(*) from STUDENTS where DEPARTMENTID = %1"_s.arg(
                              department)));
        EXPECT_EQ(own > 0, department != 0);
        EXPECT_EQ(count(u"select GRANTED from SP_HAS_RIGHT('RightsEdit')"_s), 0);
        EXPECT_EQ(count(u"select GRANTED from SP_HAS_RIGHT('StudyPlanView')"_s), 1);
        tr.commit();
    }
}

TEST(DemoData, StudentsHaveDrawnJpegPhotographs)
{
    InstallationFixture fixture;
    const auto db = demo(fixture, u"photos.fdb"_s, 7);
    fb::Transaction tr(*db);
    fb::Query q(tr, u"select PHOTO from STUDENTS where PHOTO is not null"_s);
    q.execute();
    int photos = 0;
    while (q.next()) {
        const QByteArray bytes = q.value(0).toByteArray();
        QImage image;
        ASSERT_TRUE(image.loadFromData(bytes, "JPEG"));
        EXPECT_EQ(image.size(), QSize(140, 175));
        ++photos;
    }
    tr.commit();
    // A few hundred students of a large demo; every one of a small demo like this.
    EXPECT_EQ(photos, 400);
}

TEST(DemoData, GraduatesOfTheLastFiveYearsHaveAPlacePlanned)
{
    InstallationFixture fixture;
    const auto db = demo(fixture, u"placeplans.fdb"_s, 3);
    fb::Transaction tr(*db);
    const auto count = [&tr](const QString &sql) { return fb::Query::scalar(tr, sql).toInt(); };
    EXPECT_EQ(count(u"select count(distinct PLANYEAR) from PLACEPLAN"_s), 5);
    // Each speciality's graduates of a year fit in the places the plan offers it.
    const QString planned = u"(select case S.SPECIALITYID when 1 then PR.MEDICALCRAFT when 2 "
                            "then PR.PEDIATRICS when 3 then PR.STOMATOLOGY when 4 then PR.PHARMACY "
                            "when 5 then PR.PROFILACTICCRAFT end from PLACEPLAN PR where "
                            "PR.PLACEPLANID = S.PLACEPLANID)"_s;
    EXPECT_EQ(count(u"select count(*) from STUDENTS S where S.PLACEPLANID is not null and "
                    "coalesce(%1, 0) < (select count(*) from STUDENTS G where G.PLACEPLANID = "
                    "S.PLACEPLANID and G.SPECIALITYID = S.SPECIALITYID)"_s.arg(planned)),
              0);
    // Every planned graduate of a planned year points at a row of his year; no one else does.
    const QString plannedYear = u"extract(year from S.GRADUATIONDATE) in (select PLANYEAR from "
                                "PLACEPLAN)"_s;
    EXPECT_GT(count(u"select count(*) from STUDENTS S where S.PLACEPLANID is not null"_s), 0);
    EXPECT_EQ(count(u"select count(*) from STUDENTS S where S.STATUSID = 5 and S.SPECIALITYID "
                    "between 1 and 5 and %1 and (S.PLACEPLANID is null or S.PLACEPLANID / 10000 "
                    "<> extract(year from S.GRADUATIONDATE))"_s.arg(plannedYear)),
              0);
    EXPECT_EQ(count(u"select count(*) from STUDENTS S where S.PLACEPLANID is not null and "
                    "(S.STATUSID <> 5 or S.SPECIALITYID not between 1 and 5)"_s),
              0);
    tr.commit();
}
