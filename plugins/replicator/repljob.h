#pragma once

#include <QString>

// One job of the exchange: the "Action" that names it, its script in the options directory,
// whether it imports (on a connection of its own) or exports (on the host's), and the right
// it needs where it runs.
struct TReplJob
{
    QString action;
    QString script;
    bool import = false;
    QString right;

    // The job of an "Action" (compared without regard to case); nullptr for any other.
    static const TReplJob *Find(const QString &action);
};
