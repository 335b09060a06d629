#pragma once

namespace fb {
class Transaction;
}

// What the confirmation scripts leave behind the demo history besides its dated rows: the
// STUDENTTOORDER row of every student an order of the history concerns, with the reason of
// his movement (else the one the order type gives), so the record card lists his orders.
class DemoConfirm
{
public:
    static void make(fb::Transaction &transaction);
};
