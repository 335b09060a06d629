#pragma once

namespace fb {
class Transaction;
}

// The demo's favourite filters of SYSDBA: a folder "Деканат" with filters that find demo
// students (the first course of the medical faculty, the academic leave, foreign citizens),
// and the register's columns they need.
class DemoFavorites
{
public:
    static void add(fb::Transaction &transaction);
};
