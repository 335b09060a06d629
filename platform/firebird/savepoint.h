#pragma once

#include "fb_global.h"

#include <QString>

namespace fb {

class Transaction;

// A save point of a transaction, for work that must be undone as a whole without ending the
// transaction (a window's save inside its own transaction, whose earlier work stays). Made on
// construction, starting the transaction when needed; destruction goes back to it unless it was
// released, so whatever leaves a save early (an error, a question answered "No") undoes exactly
// the save's statements. A failing roll-back on destruction is logged, not raised: the error
// that ended the save is the one to report.
class VELMFB_EXPORT Savepoint
{
public:
    Savepoint(Transaction &transaction, const QString &name);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    // Keeps the work done since the save point.
    void release();
    // The transaction was committed (with or without retaining), which ended the save point.
    void committed() { m_open = false; }
    // Undoes it now.
    void rollback();

private:
    Transaction &m_transaction;
    QString m_name;
    bool m_open = true;
};

} // namespace fb
