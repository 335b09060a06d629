#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <memory>

class IVelmApplication;

namespace fb {
class Transaction;
}

// A confirmed order as its windows show it.
struct TConfirmedOrder
{
    qint64 id = 0;
    QString number;
    QDate date;
    QByteArray text; // RTF

    // "Приказ № %s от %s", translated.
    QString Caption() const;
};

// The confirmed orders in a transaction of their own: reading one, and deleting one with its
// journal row (right actCOrdersDelete). Deleting removes the ORDERS row only: the history rows
// it made stay without their order, its STUDENTTOORDER rows go with it.
class TConfirmedOrders
{
public:
    explicit TConfirmedOrders(IVelmApplication *application);
    ~TConfirmedOrders();

    fb::Transaction &Transaction() const { return *m_tran; }
    // The order of that key; LxError when there is none.
    TConfirmedOrder Order(qint64 orderId);
    // Asks Confirm first; false when the user declines. Commits and asks the host for a full
    // refresh.
    bool Delete(qint64 orderId);

    // The question before a deletion; tests replace it.
    std::function<bool(const QString &question)> Confirm;

private:
    IVelmApplication *m_application;
    std::unique_ptr<fb::Transaction> m_tran;
};
