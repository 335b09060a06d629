/*
 * Prepares a register database with rights, an operator, five disciplines (the last not offered
 * and untyped), two curriculum headers and four lines. It then builds TStudyPlans objects whose
 * questions are answered by the fixture's scripted answers. The read helpers each use a
 * transaction of their own, so a test sees only what the plans object has committed: lines of one
 * header as text rows, and journal rows of the "Учебный план" module with their child rows.
 */
#include "studyplanfixture.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

void StudyPlanFixture::SetUp()
{
    RegisterFixture::SetUp();
    // A fatal failure while installing rights stops SetUp at this point.
    ASSERT_NO_FATAL_FAILURE(installRights());
    addOperator();
    // Header 1001 has three lines: 2001 gives ALLHOURS 144, 2002 has only laboratory and self
    // hours, and 2003 is a practice line with PHOURS 108 and PWEEKS 2. Header 1002 has one line.
    // Discipline 5 has USE 0, so it cannot be chosen for a line.
    sql(QStringLiteral(
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE) values "
            "(1, 'Анатомия', 'Н', 1);\n"
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE) values "
            "(2, 'Биология', 'Н', 1);\n"
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE) values "
            "(3, 'Химия', 'Н', 1);\n"
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE) values "
            "(4, 'Учебная практика', 'П', 1);\n"
            "insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE) values "
            "(5, 'Латинский язык', NULL, 0);\n"
            "insert into EPTITLE (EPTITLEID, EDUYEAR, SEMESTER, SPECIALITYID, STREAM, ABOUT) "
            "values (1001, 2025, 1, 1, 1, 'основной');\n"
            "insert into EPTITLE (EPTITLEID, EDUYEAR, SEMESTER, SPECIALITYID, ORDERNUM, ORDERDATE) "
            "values (1002, 2025, 2, 1, '12-у', '2025-08-30');\n"
            "insert into EPDISCIPLINE (EPDISCIPLINEID, EPTITLEID, SORTORDER, DISCIPLINEID, "
            "DISCIPLINETYPE, FORMREPORT, HOURSTHEORETICAL, HOURSPRACTICAL, HOURSSELF) values "
            "(2001, 1001, 1, 1, 'Н', 'э', 36, 72, 36);\n"
            "insert into EPDISCIPLINE (EPDISCIPLINEID, EPTITLEID, SORTORDER, DISCIPLINEID, "
            "DISCIPLINETYPE, FORMREPORT, HOURSLABORATORIAL, HOURSSELF) values "
            "(2002, 1001, 2, 2, 'Н', 'з', 54, 18);\n"
            "insert into EPDISCIPLINE (EPDISCIPLINEID, EPTITLEID, SORTORDER, DISCIPLINEID, "
            "DISCIPLINETYPE, FORMREPORT, HOURSPRACTICAL, PHOURS, PWEEKS, PPOST, TERMPAPER) values "
            "(2003, 1001, 3, 4, 'П', 'з', 108, 108, 2, 'Младший медперсонал', 'К');\n"
            "insert into EPDISCIPLINE (EPDISCIPLINEID, EPTITLEID, SORTORDER, DISCIPLINEID, "
            "DISCIPLINETYPE, HOURSTHEORETICAL) values (2004, 1002, 1, 3, 'Н', 10);"));
}

void StudyPlanFixture::TearDown()
{
    // The plans object is freed before the base fixture tears down, and the static entry points
    // are cleared so one test's entries do not reach the next.
    m_plans.reset();
    TStudyPlans::DeliverEntry = nullptr;
    TStudyPlans::ImportEntry = nullptr;
    RegisterFixture::TearDown();
}

void StudyPlanFixture::start(const QString &user, const QString &groupRights)
{
    ASSERT_NO_FATAL_FAILURE(startAs(user, groupRights));
}

TStudyPlans &StudyPlanFixture::plans(const TStudyPlans::Filter &filter)
{
    // Each call replaces the previous plans object, and its answers are set before the list is
    // opened.
    m_plans = std::make_unique<TStudyPlans>(&m_application);
    answerFor(*m_plans);
    m_plans->OpenPlans(filter);
    return *m_plans;
}

void StudyPlanFixture::answerFor(TStudyPlans &plans)
{
    const auto answer = [this](const QString &text) { return this->answer(text); };
    // Confirm is true only when the scripted answer is Yes; Ask returns the scripted button
    // itself.
    plans.Confirm = [answer](const QString &text) { return answer(text) == MsgButton::Yes; };
    plans.Ask = answer;
}

QVariant StudyPlanFixture::scalar(const QString &sql)
{
    // Each read runs in its own transaction and commits it, so it sees only committed data, never
    // the plans object's uncommitted writes.
    fb::Transaction transaction(m_db.database());
    const QVariant value = fb::Query::scalar(transaction, sql);
    transaction.commit();
    return value;
}

QStringList StudyPlanFixture::journal()
{
    fb::Transaction transaction(m_db.database());
    // A child row names its parent by PARENTID and carries no module name.
    fb::Query query(transaction,
                    QStringLiteral("select A.ACTIONTYPE, A.ACTIONINFO, A.MODULENAME from "
                                   "JOURNAL_ACTIONS A where A.MODULENAME = 'Учебный план' or "
                                   "A.PARENTID in (select P.ID from JOURNAL_ACTIONS P where "
                                   "P.MODULENAME = 'Учебный план') order by A.ID"));
    query.execute();
    QStringList rows;
    while (query.next())
        rows << (query.value(2).isNull() ? QStringLiteral("  ") : QString())
                        + query.value(0).toString() + QLatin1Char(':') + query.value(1).toString();
    transaction.commit();
    return rows;
}

QStringList StudyPlanFixture::committedLines(qint64 epTitleId)
{
    fb::Transaction transaction(m_db.database());
    fb::Query query(transaction,
                    QStringLiteral("select SORTORDER, DISCIPLINEID, DISCIPLINETYPE, FORMREPORT, "
                                   "HOURSTHEORETICAL, HOURSPRACTICAL, HOURSLABORATORIAL, "
                                   "HOURSSELF, HOURSSEMINAR, PHOURS, PWEEKS, PPOST, TERMPAPER from "
                                   "EPDISCIPLINE where EPTITLEID = ?ID order by SORTORDER, "
                                   "DISCIPLINEID"));
    query.setParam("ID", epTitleId);
    query.execute();
    QStringList rows;
    while (query.next()) {
        QStringList values;
        // Each row becomes its columns in select order joined by ':', with null values as empty
        // text.
        for (int i = 0; i < query.fieldCount(); ++i)
            values << query.value(i).toString();
        rows << values.join(QLatin1Char(':'));
    }
    transaction.commit();
    return rows;
}
