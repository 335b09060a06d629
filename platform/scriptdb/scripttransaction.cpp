/*
 * Stops a script from starting, committing or rolling back a transaction the host controls.
 */
#include "scripttransaction.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

namespace scriptdb {

void TScriptTransaction::RequireScriptControl(const QString &member) const
{
    if (m_hostControlled)
        throw LxError(LxTr("Транзакцию ведёт программа: %1 в сценарии недопустим").arg(member));
}

} // namespace scriptdb
