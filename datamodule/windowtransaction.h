#pragma once

#include "tdm.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmfb/database.h>
#include <velmfb/transaction.h>

#include <memory>

// A window's own transaction on the process's one connection (read committed; rolled back when
// nobody commits it). LxError when the program is not connected.
inline std::unique_ptr<fb::Transaction> WindowTransaction()
{
    if (!DM || !DM->DB() || !DM->DB()->isConnected())
        throw LxError(LxTr("Нет соединения с базой данных"));
    return std::make_unique<fb::Transaction>(*DM->DB());
}
