#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

namespace fb {
class Query;
class Transaction;
} // namespace fb

// The confirmed orders behind the demo history. One order of a kind concerns the students of
// one faculty on one date, as a dean's office issues them. An order is written when a history
// row first asks for it, so the row can name it; the numbers are given by finish(), counted
// through each calendar year in the order of the dates, separately for each series ("-у", "-к"),
// as the university numbers its orders. Admission orders have their number from the start,
// because STUDENTS.ADMISSIONORDER repeats it.
//
// The system keeps orders only since it went into use (June, three academic years before the
// one described); history older than that was entered by hand from the paper files and has
// no order.
class DemoOrders
{
public:
    enum Kind {
        Admission,
        NextCourse,
        ToBudget,
        Leave,
        Expulsion,
        Graduation,
        NameChange,
        KindCount
    };

    // What a history row asks for: the order of a kind of the student's faculty, signed on a
    // date and taking effect on another (the same for most kinds).
    struct Request
    {
        Kind kind = KindCount; // KindCount: a row entered by hand
        short department = 0;
        QDate signedOn;
        QDate effective;

        bool isSet() const { return kind != KindCount; }
    };

    // year: the academic year the demo describes.
    DemoOrders(fb::Transaction &transaction, int year);
    ~DemoOrders();

    // Whether the database has the orders table (a database made by older scripts has not).
    static bool available(fb::Transaction &transaction);

    // The day an order taking effect on a date is signed: the date itself, or the Friday
    // before when it falls on a week-end.
    static QDate workday(const QDate &date);
    // The number of the admission order of a faculty for a year, e.g. "437-с".
    static QString admissionNumber(int year, short department);
    // Admission orders are signed in August for the first of September.
    static QDate admissionSigned(int year, short department);

    // The key of the order a row asks for, written now if new; null for a row entered by hand
    // or older than the orders the system keeps.
    QVariant find(const Request &request);
    // Numbers the orders written so far.
    void finish();

private:
    struct Order
    {
        qint64 id;
        Kind kind;
        short department;
        QDate date;
    };

    qint64 nextKey();

    fb::Transaction &m_transaction;
    QDate m_since;
    std::unique_ptr<fb::Query> m_insert;
    std::unique_ptr<fb::Query> m_keys;
    std::map<short, QString> m_departments;
    std::map<qint64, size_t> m_index; // by kind, faculty and date
    std::vector<Order> m_orders;
    qint64 m_nextKey = 0;
    qint64 m_lastKey = -1;
};
