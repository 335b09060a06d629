#pragma once

#include <QtGlobal>

namespace fb {
class Database;
}

// What the unconfirmed orders window shows on a demo installation: applicants waiting for the
// enrolment order and, for SYSDBA, one prepared order of every type of Templates.xml for
// students of the first faculty it fits, each section rendered by the installation's own
// template as the window would make it (head, the type's section, grounds and signature).
class DemoNCOrders
{
public:
    // Whether the database has the tables of unconfirmed orders.
    static bool available(fb::Database &database);
    // year: the academic year the demo describes; ordersDir: the templates with Templates.xml.
    static void make(fb::Database &database, int year, quint64 seed, const QString &ordersDir);
    // The installation's templates of this build.
    static QString defaultOrdersDir();
};
