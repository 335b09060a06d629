/*
 * Test fixture for order confirmation. start routes a TOrderConfirmation's log into Log as
 * "text|size|colour" lines. order builds and commits an unconfirmed order from a template, with
 * answers given for this order only. The helpers then strip or filter those lines and count the
 * rows a confirmation writes.
 */
#include "confirmfixture.h"

#include <QRegularExpression>

void ConfirmFixture::start(const QString &user, const QString &groupRights)
{
    ASSERT_NO_FATAL_FAILURE(OrdersFixture::start(user, groupRights));
    m_confirmation = std::make_unique<TOrderConfirmation>(&m_application);
    m_confirmation->Output = [this](const QString &text, int size, int color) {
        Log << QStringLiteral("%1|%2|%3").arg(text).arg(size).arg(color);
    };
    m_confirmation->ClearLog = [this] { Log.clear(); };
}

int ConfirmFixture::order(const QString &templateFile,
                          const QString &students,
                          const QVariantHash &answers)
{
    // The given answers and StudentsID apply only during AddSection; the earlier Answers come back
    // afterwards, so one order's answers do not leak into the next.
    const QVariantHash saved = Answers;
    const int id = m_orders->NewOrder();
    for (auto it = answers.begin(); it != answers.end(); ++it)
        Answers.insert(it.key(), it.value());
    Answers.insert(QStringLiteral("StudentsID"), students);
    int section = 0;
    EXPECT_TRUE(m_orders->AddSection(node(templateFile), id, SectionPlace::Child, &section));
    Answers = saved;
    // commitRetaining makes the order visible to the confirmation's own transaction while the
    // fixture's transaction stays open.
    m_orders->Transaction().commitRetaining();
    return id;
}

bool ConfirmFixture::confirm(int orderId, const QString &number, const QString &date)
{
    return m_confirmation->Confirm(orderId, number, date);
}

QString ConfirmFixture::logText() const
{
    QString text;
    for (const QString &line : Log)
        text += line.section(QLatin1Char('|'), 0, -3);
    return text;
}

QStringList ConfirmFixture::redLines() const
{
    QStringList lines;
    for (const QString &line : Log)
        if (line.endsWith(QStringLiteral("|255")))
            lines << line.section(QLatin1Char('|'), 0, -3);
    return lines;
}

int ConfirmFixture::confirmedRows()
{
    // One sum over every table a confirmation writes, counting only movements with an order and
    // '!' journal actions, so a single number shows whether anything was written.
    return scalar(QStringLiteral(
                          "select (select count(*) from ORDERS) + (select count(*) from "
                          "STUDENTTOORDER) + (select count(*) from HS_MOVEMENT where ORDERID is "
                          "not null) + (select count(*) from HS_STATUS) + (select count(*) from "
                          "HS_COURSE) + (select count(*) from JOURNAL_ACTIONS where ACTIONTYPE = "
                          "'!') "
                          "from RDB$DATABASE"))
            .toInt();
}
