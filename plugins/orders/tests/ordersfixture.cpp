/*
 * Sets up the orders fixture around a running installation. SetUp copies the installation's
 * Templates.xml into the options directory, points the registry's OrdersPath at the installation's
 * order templates and gives every student the same status, department, course and sex. start then
 * logs in and builds the TNCOrders whose hooks answer from Answers and ConfirmAnswer. TearDown
 * drops the orders object before the base fixture tears down, and sets the SYSDBA name back on the
 * data module so a test that switched user leaves no trace. Tests call start after SetUp and
 * before node, scalar on orders data or m_orders.
 */
#include "ordersfixture.h"

#include <velmdm/tdm.h>
#include <velmdm/tdmtesthooks.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmordertemplates/corozivoza.h>
#include <velmtypelib/ilxparams.h>

#include <QFile>

#include <functional>

void OrdersFixture::SetUp()
{
    RegisterFixture::SetUp();
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/installation/orders/Templates.xml"),
                            m_options.filePath("Templates.xml")));
    m_registry.Set(QStringLiteral("OrdersPath"),
                   QStringLiteral(VELMOR_SOURCE_DIR "/installation/orders"));
    // Course 2 for all students lets the confirmation tests see nextcourse.rzt raise it to 3.
    sql(QStringLiteral(
            "update STUDENTS set STATUSID = 1, DEPARTMENTID = 1, COURSE = 2, SEX = 'М'"));
}

void OrdersFixture::TearDown()
{
    m_orders.reset();
    if (DM)
        TDMTestHooks::SetUserName(*DM, QStringLiteral("SYSDBA"));
    RegisterFixture::TearDown();
}

void OrdersFixture::start(const QString &user, const QString &groupRights)
{
    // Only the exact name SYSDBA takes the base login; any other name installs rights, adds an
    // operator and logs in as that user with the given group rights.
    if (user == QLatin1String("SYSDBA")) {
        ASSERT_NO_FATAL_FAILURE(RegisterFixture::start());
    } else {
        ASSERT_NO_FATAL_FAILURE(installRights());
        ASSERT_NO_FATAL_FAILURE(addOperator());
        ASSERT_NO_FATAL_FAILURE(startAs(user, groupRights));
    }
    TDMTestHooks::SetRightsLoaded(*DM, true);
    m_orders = std::make_unique<TNCOrders>(&m_application);
    m_orders->LoadTemplates(m_options.filePath("Templates.xml"));
    m_orders->WithDialog = false;
    // Every question a template asks is appended to Questions and answered with ConfirmAnswer,
    // which is read at call time, so a test may change it after start.
    m_orders->Confirm = [this](const QString &question) {
        Questions << question;
        return ConfirmAnswer;
    };
    // Only answers whose key the engine has as a parameter are set, except StudentsID, which is
    // passed even when the engine lacks it; Answers is read on each run, so entries a test adds
    // after start still take effect.
    m_orders->PrepareEngine = [this](CoRoZivoza &engine) {
        for (auto it = Answers.begin(); it != Answers.end(); ++it)
            if (engine.HasParam(it.key()) || it.key() == QLatin1String("StudentsID"))
                engine.Params().SetValue(it.key(), it.value());
    };
    // These defaults go in after the hooks are built; insert replaces any earlier value of the
    // same key.
    Answers.insert(QStringLiteral("ORDERDATE"), QStringLiteral("01.09.2026"));
    Answers.insert(QStringLiteral("Department"), 1);
    m_orders->Open();
}

const OrderTemplateNode &OrdersFixture::node(const QString &file) const
{
    // std::function lets the lambda call itself; the search is depth first, so a node's children
    // are searched before its later siblings and the first match in that order wins.
    const std::function<const OrderTemplateNode *(const QList<OrderTemplateNode> &)> find
            = [&](const QList<OrderTemplateNode> &nodes) -> const OrderTemplateNode * {
        for (const OrderTemplateNode &n : nodes) {
            if (n.templateFile == file)
                return &n;
            if (const OrderTemplateNode *inner = find(n.children))
                return inner;
        }
        return nullptr;
    };
    const OrderTemplateNode *found = find(m_orders->Templates());
    EXPECT_TRUE(found) << file.toStdString();
    return *found;
}

// Runs one statement in its own transaction and returns the first column of the first row, or an
// invalid QVariant when there is no row; the transaction is committed even for a select.
QVariant OrdersFixture::scalar(const QString &sql)
{
    fb::Transaction transaction(m_db.database());
    fb::Query query(transaction, sql);
    query.execute();
    const QVariant value = query.next() ? query.value(0) : QVariant();
    transaction.commit();
    return value;
}

// Both rights are listed among all rights while the allowed list is empty, so the current user is
// granted neither.
void OrdersFixture::withoutEditRight()
{
    TDMTestHooks::SetUserName(*DM, QStringLiteral("IVANOV"));
    TDMTestHooks::SetAllRights(
            *DM, {QStringLiteral("NCOrdersEdit"), QStringLiteral("actNCOrdersConfirmOrder")});
    TDMTestHooks::SetAllowedRights(*DM, {});
}
