/*
 * Writes the audit journal through three prepared statements that are bound to the journal's own
 * transaction. Open draws a JOURNALID from GEN_JOURNAL_ID and inserts the login row, and Close
 * stamps that row's end time. Write inserts action rows whose IDs come from the same generator and
 * whose default parent is the login row, so Open comes first. Write can borrow a caller's
 * transaction handle for one row, and it binds the insert back to the journal's transaction on
 * both success and failure.
 */
#include "tdmjournal.h"

#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

namespace {

const QString NextJournalIdSql
        = QStringLiteral("select GEN_ID(GEN_JOURNAL_ID, 1) from RDB$DATABASE");

} // namespace

TDMJournal::TDMJournal(fb::Database &db)
    : m_db(db)
    , m_tran(std::make_unique<fb::Transaction>(db))
{
    m_tran->setEndAction(fb::EndAction::Commit);
    m_loginInsert = std::make_unique<fb::Query>(
            *m_tran, QStringLiteral("insert into JOURNAL(JOURNALID) values (?JOURNALID)"));
    m_logoutUpdate = std::make_unique<fb::Query>(
            *m_tran,
            QStringLiteral("update JOURNAL set ENDTIME = ?ENDTIME where JOURNALID = ?JOURNALID"));
    m_actionInsert = std::make_unique<fb::Query>(
            *m_tran,
            QStringLiteral("insert into JOURNAL_ACTIONS(ID, PARENTID, ACTIONTIME, MODULENAME, "
                           "ACTIONTYPE, ACTIONINFO) values (:ID, :PARENTID, :ACTIONTIME, "
                           ":MODULENAME, :ACTIONTYPE, :ACTIONINFO)"));
}

// Members go in reverse order: the statements before the transaction they run in.
TDMJournal::~TDMJournal() = default;

void TDMJournal::Open()
{
    m_id = fb::Query::scalar(*m_tran, NextJournalIdSql).toLongLong();
    m_loginInsert->setParam(QStringLiteral("JOURNALID"), m_id);
    m_loginInsert->execute();
    m_tran->commit();
}

void TDMJournal::Close()
{
    // Close before Open, or after Forget, writes nothing.
    if (m_id == 0)
        return;
    m_logoutUpdate->setParam(QStringLiteral("JOURNALID"), m_id);
    m_logoutUpdate->setParam(QStringLiteral("ENDTIME"), m_db.serverNow());
    m_logoutUpdate->execute();
    m_tran->commit();
}

qint64 TDMJournal::Write(const QString &msg,
                         const QVariant &mName,
                         const QVariant &action,
                         int transactionHandle,
                         qint64 parentId)
{
    std::unique_ptr<fb::Transaction> adopted;
    fb::Transaction *transaction = m_tran.get();
    // A nonzero handle wraps the caller's live transaction. The row written in it is neither
    // committed nor rolled back here, so it is left to the caller's commit or rollback.
    if (transactionHandle != 0) {
        adopted = std::make_unique<fb::Transaction>(
                m_db, fb::Transaction::AdoptHandle, transactionHandle);
        transaction = adopted.get();
    }
    fb::Query &insert = *m_actionInsert;
    insert.setTransaction(*transaction);
    try {
        // The ID is drawn in the same transaction that runs the insert.
        const qint64 id = fb::Query::scalar(*transaction, NextJournalIdSql).toLongLong();
        insert.setParam(QStringLiteral("ID"), id);
        // A zero parent attaches the action to this login's JOURNAL row. That row's ID, m_id, is
        // itself 0 before Open.
        insert.setParam(QStringLiteral("PARENTID"), parentId != 0 ? parentId : m_id);
        insert.setParam(QStringLiteral("ACTIONINFO"), msg);
        insert.setParam(QStringLiteral("MODULENAME"), mName);
        insert.setParam(QStringLiteral("ACTIONTYPE"), action);
        insert.setParam(QStringLiteral("ACTIONTIME"), m_db.serverNow());
        insert.execute();
        insert.setTransaction(*m_tran);
        if (!adopted)
            m_tran->commit();
        return id;
    } catch (...) {
        insert.setTransaction(*m_tran);
        // Only the journal's own transaction is rolled back; a borrowed one is left to its owner.
        // The isActive check skips the rollback when the transaction has already ended.
        if (!adopted && m_tran->isActive())
            m_tran->rollback();
        throw;
    }
}
