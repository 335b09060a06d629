#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace fb {
class Database;
class Query;
class Transaction;
} // namespace fb

// The audit journal of a login: one JOURNAL row per login and one JOURNAL_ACTIONS row per
// action. Rows written outside a caller's transaction go through the journal's own
// transaction, which commits each at once.
class TDMJournal
{
public:
    explicit TDMJournal(fb::Database &db);
    ~TDMJournal();
    TDMJournal(const TDMJournal &) = delete;
    TDMJournal &operator=(const TDMJournal &) = delete;

    // JOURNALID of this login's JOURNAL row; 0 when none is open.
    qint64 Id() const { return m_id; }
    // Writes this login's JOURNAL row under a new ID and commits it. A failure raises.
    void Open();
    // Writes the end time into this login's row and commits (nothing when none is open); the
    // row stays this login's until Forget. A failure raises.
    void Close();
    void Forget() { m_id = 0; }
    // Writes a JOURNAL_ACTIONS row and returns its ID; see TDM::Journal.
    qint64 Write(const QString &msg,
                 const QVariant &mName,
                 const QVariant &action,
                 int transactionHandle,
                 qint64 parentId);

private:
    fb::Database &m_db;
    std::unique_ptr<fb::Transaction> m_tran;   // JTran
    std::unique_ptr<fb::Query> m_loginInsert;  // qrJournal_Login
    std::unique_ptr<fb::Query> m_logoutUpdate; // qrJournal_Logout
    std::unique_ptr<fb::Query> m_actionInsert; // qrJournal_Actions_Ins
    qint64 m_id = 0;                           // JournalID
};
