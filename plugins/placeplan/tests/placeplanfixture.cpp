/*
 * Sets up the placement plans' host for tests and supplies helpers for them. The helpers read the
 * database through their own short transactions, so they see only what the plan has committed.
 * start makes the plan after logging in. answerFor routes a plan's questions to the fixture's
 * answers and its errors into Errors.
 */
#include "placeplanfixture.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

void PlacePlanFixture::SetUp()
{
    RegisterFixture::SetUp();
    // Stops SetUp when installing the rights failed, so no test runs without them.
    ASSERT_NO_FATAL_FAILURE(installRights());
    addOperator();
}

void PlacePlanFixture::TearDown()
{
    // The plan and its transaction go first, while the host and the connection they use still
    // exist.
    m_plan.reset();
    RegisterFixture::TearDown();
}

void PlacePlanFixture::start(const QString &user, const QString &groupRights)
{
    ASSERT_NO_FATAL_FAILURE(startAs(user, groupRights));
    // Made after logging in, so the plan reads the rights of the user just logged in.
    m_plan = std::make_unique<TPlacePlan>(&m_application);
    answerFor(*m_plan);
}

void PlacePlanFixture::answerFor(TPlacePlan &plan)
{
    const auto answer = [this](const QString &text) { return this->answer(text); };
    // Confirm counts only a Yes answer as agreement.
    plan.Confirm = [answer](const QString &text) { return answer(text) == MsgButton::Yes; };
    plan.Ask = answer;
    plan.ShowError = [this](const QString &message) { Errors << message; };
}

QVariant PlacePlanFixture::scalar(const QString &sql)
{
    // A separate transaction, committed at once, so uncommitted work in the plan's transaction
    // stays invisible here.
    fb::Transaction transaction(m_db.database());
    const QVariant value = fb::Query::scalar(transaction, sql);
    transaction.commit();
    return value;
}

int PlacePlanFixture::journalRows()
{
    return scalar(QStringLiteral("select count(*) from JOURNAL_ACTIONS where MODULENAME = "
                                 "'Планы распределения'"))
            .toInt();
}

std::unique_ptr<fb::Database> PlacePlanFixture::connectAs(const QString &user)
{
    auto db = std::make_unique<fb::Database>();
    fb::ConnectParams params = m_db.params();
    params.userName = user;
    params.password = QStringLiteral("x");
    params.role = QStringLiteral("VELMOR_OPERATOR");
    db->setParams(params);
    db->connect();
    return db;
}

QStringList PlacePlanFixture::committedRows(int year)
{
    fb::Transaction transaction(m_db.database());
    fb::Query query(transaction,
                    QStringLiteral("select PLACEPLANNUM, PLACEPLANID, APPOINTMENTID from PLACEPLAN "
                                   "where PLANYEAR = ?Y order by PLACEPLANNUM, PLACEPLANID"));
    query.setParam("Y", year);
    query.execute();
    QStringList rows;
    while (query.next())
        rows << QStringLiteral("%1:%2:%3")
                        .arg(query.value(0).toString(),
                             query.value(1).toString(),
                             query.value(2).toString());
    transaction.commit();
    return rows;
}
