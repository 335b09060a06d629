#pragma once

#include <QList>
#include <QString>

// One row of SEC_USERSGROUPS as the lists show it.
struct TUgItem
{
    int id = 0;
    QString name;
    QString rtype; // "U" user, "G" group
    QString description;
    QString fio;

    bool operator==(const TUgItem &) const = default;
};

using TUgList = QList<TUgItem>;
