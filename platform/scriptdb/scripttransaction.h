#pragma once

#include "velmscriptdb_global.h"

#include <velmscript/object.h>

namespace fb {
class Transaction;
}

namespace scriptdb {

// A transaction as scripts see it (class TpFIBTransaction).
class VELMSCRIPTDB_EXPORT TScriptTransaction : public script::Object
{
public:
    explicit TScriptTransaction(fb::Transaction &transaction)
        : m_transaction(transaction)
    {}
    fb::Transaction &Transaction() const { return m_transaction; }

private:
    fb::Transaction &m_transaction;
};

} // namespace scriptdb
