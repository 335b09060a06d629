#include "placeplanfixture.h"

#include <velmdm/security.h>
#include <velmdm/tdm.h>
#include <velmdm/xmlsecurity.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QFile>

void PlacePlanFixture::SetUp()
{
    RegisterFixture::SetUp();
    QFile source(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/rights.xml"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile cml(m_options.filePath("rights.cml"));
    ASSERT_TRUE(cml.open(QIODevice::WriteOnly));
    cml.write(EncodeString(source.readAll(), DefinitionFileKey) + "\r\n");
    cml.close();
    sql(QStringLiteral("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, FIO, PASSWD) values "
                       "(11, 'PETROV', 'U', 'Петров П. П.', 'cGV0cm92')")); // Base64 of "petrov"
    sql(QStringLiteral("grant VELMOR_OPERATOR to PETROV"));
}

void PlacePlanFixture::TearDown()
{
    m_plan.reset();
    RegisterFixture::TearDown();
}

void PlacePlanFixture::start(const QString &user, const QString &groupRights)
{
    if (user != QLatin1String("SYSDBA")) {
        sql(QStringLiteral("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, DESCRIPTION, RIGHTS) "
                           "values (10, 'Деканаты', 'G', 'Деканаты факультетов', '%1')")
                    .arg(groupRights));
        sql(QStringLiteral("insert into SEC_USERSTOGROUPS (USERID, GROUPID) values (11, 10)"));
        TDM::SetErrorBox([](const QString &message) { ADD_FAILURE() << message.toStdString(); });
        TDM::SetLoginDialog([](QString &, QString &) { return false; });
        ASSERT_TRUE(m_application.Login(user, QStringLiteral("petrov"), false));
    } else {
        ASSERT_NO_FATAL_FAILURE(login());
    }
    ASSERT_NO_FATAL_FAILURE(prepare());
    m_plan = std::make_unique<TPlacePlan>(&m_application);
    answerFor(*m_plan);
}

void PlacePlanFixture::answerFor(TPlacePlan &plan)
{
    const auto answer = [this](const QString &text) {
        Questions << text;
        if (Answers.empty())
            return DefaultAnswer;
        const MsgButton button = Answers.front();
        Answers.pop_front();
        return button;
    };
    plan.Confirm = [answer](const QString &text) { return answer(text) == MsgButton::Yes; };
    plan.Ask = answer;
    plan.ShowError = [this](const QString &message) { Errors << message; };
}

QVariant PlacePlanFixture::scalar(const QString &sql)
{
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
