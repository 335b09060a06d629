/*
 * Loads one protocol in the window transaction and refuses it when it is missing, already
 * confirmed or preliminary. Ok then writes the number and the date with a guarded update, journals
 * the change in the same transaction and commits. The number starts empty, so Modified turns true
 * as soon as any number is typed, and the date starts as the stored PROTOCOLDATE.
 */
#include "protocolconfirm.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

TProtocolConfirm::TProtocolConfirm(const QVariant &protocolId)
    : m_tran(WindowTransaction())
    , m_protocolId(protocolId)
{
    fb::Query query(*m_tran,
                    QStringLiteral("SELECT PROTOCOLID, PROTOCOLDATE, PROTOCOLNUM, ISPRELIMINARY "
                                   "FROM RANKING_PROTOCOLS where PROTOCOLID = ?PROTOCOLID"));
    query.setParam("PROTOCOLID", protocolId);
    query.execute();
    if (!query.next())
        throw LxError(LxTr("Протокол %1 не найден").arg(protocolId.toString()));
    // A non-null PROTOCOLNUM is what marks a protocol as confirmed.
    if (!query.value(2).isNull())
        throw LxError(LxTr("Протокол уже утверждён"));
    if (query.value(3).toInt() != 0)
        throw LxError(LxTr("Предварительный протокол не может быть утверждён"));
    m_oldDate = query.value(1).toDate();
    m_date = m_oldDate;
    query.close();
}

TProtocolConfirm::~TProtocolConfirm() = default;

void TProtocolConfirm::Ok()
{
    RequireRight(QStringLiteral("actProtocolsConfirm"));
    // With no change, Ok rolls back like Cancel and returns without checking the number or the
    // date.
    if (!Modified()) {
        Cancel();
        return;
    }
    const QString number = m_number.trimmed();
    if (number.isEmpty())
        throw LxError(LxTr("Укажите номер протокола"));
    if (number.size() > MaxNumberLength)
        throw LxError(
                LxTr("Номер протокола не может быть длиннее %1 символов").arg(MaxNumberLength));
    if (!m_date.isValid())
        throw LxError(LxTr("Укажите дату утверждения протокола"));
    try {
        // Because "PROTOCOLNUM is null" is part of the WHERE, the write misses a protocol that
        // another session confirmed or deleted in the meantime. Any row count other than 1 is
        // refused.
        const qint64 rows = fb::Query::run(*m_tran,
                                           QStringLiteral("update RANKING_PROTOCOLS set "
                                                          "PROTOCOLNUM = ?PROTOCOLNUM, "
                                                          "PROTOCOLDATE = ?PROTOCOLDATE where "
                                                          "PROTOCOLID = ?PROTOCOLID and "
                                                          "PROTOCOLNUM is null"),
                                           {{QStringLiteral("PROTOCOLNUM"), number},
                                            {QStringLiteral("PROTOCOLDATE"), m_date},
                                            {QStringLiteral("PROTOCOLID"), m_protocolId}});
        if (rows != 1)
            throw LxError(LxTr("Протокол уже утверждён или удалён"));
        if (DM)
            DM->Journal(LxTr("Утверждён протокол ранжирования № %1 от %2")
                                .arg(number, m_date.toString(QStringLiteral("dd.MM.yyyy"))),
                        LxTr("Список протоколов"),
                        QStringLiteral("*"),
                        m_tran->handle(),
                        0);
        m_tran->commit();
    } catch (...) {
        if (m_tran->isActive())
            m_tran->rollback();
        throw;
    }
    // After the commit the old values equal the new ones, so Modified turns false and a second Ok
    // only rolls back.
    m_number = number;
    m_oldNumber = number;
    m_oldDate = m_date;
}

void TProtocolConfirm::Cancel()
{
    if (m_tran->isActive())
        m_tran->rollback();
}
