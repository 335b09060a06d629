#pragma once

#include "velmscriptdb_global.h"

#include <velmscript/classlib.h>

#include <QString>

namespace fb {
class Transaction;
}

namespace scriptdb {

// A transaction as scripts see it (class TpFIBTransaction). One the host runs for the script
// (the confirmation of an order) is host-controlled: the script's statements run in it, but
// starting, committing or rolling it back from the script raises, since the host decides how
// the whole run ends.
class VELMSCRIPTDB_EXPORT TScriptTransaction : public script::ComponentObject
{
public:
    explicit TScriptTransaction(fb::Transaction &transaction, bool hostControlled = false)
        : m_transaction(transaction)
        , m_hostControlled(hostControlled)
    {}
    fb::Transaction &Transaction() const { return m_transaction; }
    bool HostControlled() const { return m_hostControlled; }
    // Raises, naming the member, when the host controls the transaction.
    void RequireScriptControl(const QString &member) const;

private:
    fb::Transaction &m_transaction;
    bool m_hostControlled;
};

} // namespace scriptdb
