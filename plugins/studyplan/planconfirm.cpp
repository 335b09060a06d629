/*
 * Confirms one curriculum title by writing an order number and date into its row, inside a
 * transaction taken from WindowTransaction when the object is built. Open checks the right and the
 * title's state, and resets the edit. The setters collect the values. Ok writes them only while
 * ORDERNUM is still null and then commits; Cancel rolls back whatever is active.
 */
#include "planconfirm.h"

#include "planinfo.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

TPlanConfirm::TPlanConfirm(const TPlanTables &tables)
    : m_tables(tables)
    , m_tran(WindowTransaction())
{}

TPlanConfirm::~TPlanConfirm() = default;

void TPlanConfirm::Open(qint64 epTitleId)
{
    RequireRight(QStringLiteral("actStudyPlansConfirmPlan"));
    // Column 1 is ORDERNUM. Column 3, PACKAGEID, is selected only for kinds with packages, so it
    // is read only then.
    fb::Query query(
            *m_tran,
            QStringLiteral("SELECT EPT.%2, EPT.ORDERNUM, EPT.ORDERDATE%3 FROM %1 EPT "
                           "where EPT.%2 = ?ID")
                    .arg(m_tables.Title,
                         m_tables.Key,
                         m_tables.Packages ? QStringLiteral(", EPT.PACKAGEID") : QString()));
    query.setParam("ID", epTitleId);
    query.execute();
    if (!query.next())
        throw LxError(LxTr("Учебный план не найден: возможно, его удалил другой пользователь"));
    if (!query.value(1).isNull())
        throw LxError(FormatText(LxTr("Учебный план уже утверждён приказом № %s"),
                                 {query.value(1).toString()}));
    // A non-zero PACKAGEID is refused, with the curriculum's description in the message.
    if (m_tables.Packages && query.value(3).toInt() != 0)
        throw LxError(FormatText(
                LxTr("%s\nНевозможно утвердить учебный план, т.к. он был создан в другой БД."),
                {TPlanInfo::PlanDescription(epTitleId, m_tables)}));
    m_id = epTitleId;
    m_orderNum.clear();
    m_orderDate = {};
    m_edited = false;
}

void TPlanConfirm::SetOrderNum(const QString &number)
{
    const QString trimmed = number.trimmed();
    // The length is checked before anything is stored, so a refused number leaves the old value
    // and the edit flag unchanged.
    if (trimmed.size() > 12)
        throw LxError(LxTr("Номер приказа длиннее 12 знаков"));
    // The flag only turns on: setting a value back to what it was still counts as an edit until
    // Open or a successful Ok.
    m_edited = m_edited || trimmed != m_orderNum;
    m_orderNum = trimmed;
}

void TPlanConfirm::SetOrderDate(const QDate &date)
{
    m_edited = m_edited || date != m_orderDate;
    m_orderDate = date;
}

void TPlanConfirm::Ok()
{
    // Without an edit nothing is checked or written; the transaction is only rolled back.
    if (!m_edited) {
        Cancel();
        return;
    }
    RequireRight(QStringLiteral("actStudyPlansConfirmPlan"));
    if (m_orderNum.isEmpty())
        throw LxError(LxTr("Не указан № приказа"));
    if (!m_orderDate.isValid())
        throw LxError(LxTr("Не указана дата приказа"));
    // Because of the ORDERNUM-is-null condition, the update writes no row when another user
    // confirmed or deleted the title after Open, instead of overwriting it.
    const qint64 written = fb::Query::run(
            *m_tran,
            QStringLiteral("update %1 set ORDERNUM = ?ORDERNUM, ORDERDATE = ?ORDERDATE where %2 = "
                           "?ID and ORDERNUM is null")
                    .arg(m_tables.Title, m_tables.Key),
            {{QStringLiteral("ORDERNUM"), m_orderNum},
             {QStringLiteral("ORDERDATE"), m_orderDate},
             {QStringLiteral("ID"), m_id}});
    if (written == 0) {
        m_tran->rollback();
        throw LxError(LxTr("Учебный план удалён или уже утверждён другим пользователем"));
    }
    m_tran->commit();
    m_edited = false;
}

void TPlanConfirm::Cancel()
{
    if (m_tran->isActive())
        m_tran->rollback();
}
