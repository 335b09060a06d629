#pragma once

#include "ncorders.h"
#include "pluginfixture.h"

#include <QStringList>
#include <QVariant>
#include <QVariantHash>

#include <memory>

// The orders on the real host: the register fixture's installation (students 101 to 105, all
// studying on faculty 1) with the installation's Templates.xml and order templates, logged in
// as SYSDBA, and a TNCOrders whose templates run without their dialog, taking Answers (by
// parameter name) and recording what they ask in Questions.
class OrdersFixture : public RegisterFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Logs in as SYSDBA, or as the operator PETROV whose group has those rights.
    void start(const QString &user = QStringLiteral("SYSDBA"), const QString &groupRights = {});

    // The template node of that file.
    const OrderTemplateNode &node(const QString &file) const;
    QVariant scalar(const QString &sql);
    // Runs statements as SYSDBA, committed.
    void sql(const QString &script) { m_db.run(script); }
    // Plays a user who lacks "NCOrdersEdit".
    void withoutEditRight();

    std::unique_ptr<TNCOrders> m_orders;
    QVariantHash Answers;
    QStringList Questions;
    bool ConfirmAnswer = true;
};
