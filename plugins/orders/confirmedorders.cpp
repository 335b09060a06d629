/*
 * Reads and deletes confirmed orders in one window transaction. Order loads a single ORDERS row.
 * Delete checks the right and asks Confirm, then reloads the order for its number and date. It
 * deletes the order and writes the journal row in the same transaction, commits, and then asks the
 * host's data to refresh.
 */
#include "confirmedorders.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>
#include <velmlib/velmutils.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmdata.h>

QString TConfirmedOrder::Caption() const
{
    return LxTr("Приказ № %1 от %2").arg(number, date.toString(QStringLiteral("dd.MM.yyyy")));
}

TConfirmedOrders::TConfirmedOrders(IVelmApplication *application)
    : m_application(application)
    , m_tran(WindowTransaction())
{
    Confirm = [](const QString &question) { return MsgConfirmation(question); };
}

TConfirmedOrders::~TConfirmedOrders() = default;

TConfirmedOrder TConfirmedOrders::Order(qint64 orderId)
{
    Log(QStringLiteral("ORDERID = %1").arg(orderId), elInfo);
    m_tran->ensureStarted();
    fb::Query q(*m_tran,
                QStringLiteral("SELECT ORDERID, ORDERNUM, ORDERDATE, ORDERTEXT FROM ORDERS WHERE "
                               "ORDERID = ?ORDERID"));
    q.setParam("ORDERID", orderId);
    q.execute();
    if (!q.next())
        throw LxError(LxTr("Приказ не найден."));
    TConfirmedOrder order;
    order.id = q.value(0).toLongLong();
    order.number = q.value(1).toString();
    order.date = q.value(2).toDate();
    // toLatin1 keeps one byte per character of the stored RTF text.
    order.text = q.value(3).toString().toLatin1();
    q.close();
    return order;
}

bool TConfirmedOrders::Delete(qint64 orderId)
{
    RequireRight(QStringLiteral("actCOrdersDelete"));
    if (!Confirm(LxTr("Вы действительно хотите удалить текущий приказ?")))
        return false;
    // Read first so the journal text can name the number and date; a missing order raises here,
    // before anything is changed.
    const TConfirmedOrder order = Order(orderId);
    try {
        const qint64 deleted
                = fb::Query::run(*m_tran,
                                 QStringLiteral("DELETE FROM ORDERS WHERE ORDERID = ?OLD_ORDERID"),
                                 {{QStringLiteral("OLD_ORDERID"), orderId}});
        // Any count but one, such as 0 when the row is already gone, raises and rolls back.
        if (deleted != 1)
            throw LxError(LxTr("Приказ не найден."));
        DM->Journal(LxTr("Удаление утверждённого приказа № %1 от %2")
                            .arg(order.number, order.date.toString(QStringLiteral("dd.MM.yyyy"))),
                    LxTr("Утверждённые приказы"),
                    QStringLiteral("!"),
                    m_tran->handle(),
                    0);
        m_tran->commit();
    } catch (...) {
        // Any failure, including the journal write, rolls the whole window transaction back before
        // rethrowing.
        m_tran->rollback();
        throw;
    }
    // The refresh runs only after the commit, and only when a host and its data are present.
    if (m_application)
        if (IVelmData *data = m_application->Data())
            data->Refresh(true);
    return true;
}
