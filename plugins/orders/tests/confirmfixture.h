#pragma once

#include "orderconfirmation.h"
#include "ordersfixture.h"

#include <QStringList>
#include <QVariantHash>

#include <memory>

// Orders to confirm: an unconfirmed order with the standard sections and one of an order type
// for some of the fixture's students, and its confirmation with the log kept as
// "text|size|colour" lines.
class ConfirmFixture : public OrdersFixture
{
protected:
    void start(const QString &user = QStringLiteral("SYSDBA"), const QString &groupRights = {});

    // A new order with a section of the template for the students (keys separated by ","),
    // the answers added to the fixture's; returns the order's key.
    int
    order(const QString &templateFile, const QString &students, const QVariantHash &answers = {});
    bool confirm(int orderId,
                 const QString &number = QStringLiteral("12"),
                 const QString &date = QStringLiteral("01.09.2026"));
    // The log's texts joined.
    QString logText() const;
    // Lines of the log written in red.
    QStringList redLines() const;
    // Whether anything of a confirmation is in the database: ORDERS, STUDENTTOORDER, history
    // rows with an order, journal rows of confirmations.
    int confirmedRows();

    std::unique_ptr<TOrderConfirmation> m_confirmation;
    QStringList Log;
};
