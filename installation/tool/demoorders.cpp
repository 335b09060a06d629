/*
 * Writes confirmed ORDERS rows on demand for the demo history and numbers them afterwards. find()
 * maps a request's kind, faculty and signing date to one order. The first time it inserts the
 * order with a new key and RTF text; later it returns the same key. Keys come from GEN_UID in
 * blocks. finish() then numbers every order except admissions, counting separately for each series
 * and calendar year in date order.
 */
#include "demoorders.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Keys are drawn from the common sequence this many at a time.
constexpr int KeyBlock = 500;

struct KindText
{
    const char16_t *series; // the number's suffix
    const char16_t *title;
    const char16_t *text; // %1: the date it takes effect
};

// Indexed by Kind, so the entries must keep the enum's order.
const KindText kindTexts[DemoOrders::KindCount] = {
        {u"с",
         u"О зачислении на первый курс",
         u"Зачислить на первый курс с %1 по результатам вступительных испытаний лиц согласно "
         u"списку."},
        {u"у",
         u"О переводе на следующий курс",
         u"Перевести на следующий курс с %1 студентов, выполнивших учебный план, согласно "
         u"списку."},
        {u"у",
         u"О переводе на бюджетное место",
         u"Перевести с %1 на вакантные бюджетные места студентов, обучающихся по договорам, "
         u"согласно списку."},
        {u"к",
         u"О предоставлении академического отпуска",
         u"Предоставить академический отпуск с %1 студентам согласно списку."},
        {u"к", u"Об отчислении", u"Отчислить с %1 студентов согласно списку."},
        {u"у",
         u"О завершении обучения",
         u"Считать завершившими обучение с %1 студентов, успешно прошедших государственную "
         u"итоговую аттестацию, и выдать им дипломы согласно списку."},
        {u"к",
         u"Об изменении фамилии",
         u"Изменить фамилию в личном деле студента с %1 на основании свидетельства о "
         u"заключении брака и личного заявления."},
};

// Plain text as rich text: paragraphs at line breaks, everything beyond ASCII as \uN?.
QString rtf(const QStringList &paragraphs)
{
    QString body;
    for (const QString &paragraph : paragraphs) {
        for (const QChar c : paragraph) {
            if (c == u'\\' || c == u'{' || c == u'}')
                body += u'\\' + c;
            else if (c.unicode() < 0x80)
                body += c;
            else
                body += u"\\u%1?"_s.arg(qint16(c.unicode()));
        }
        body += u"\\par\n"_s;
    }
    // The header declares code page 1251, a single Times New Roman font and size fs28, which
    // counts half-points and so means 14 points.
    return u"{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs28\n"_s
           + body + u'}';
}

} // namespace

DemoOrders::DemoOrders(fb::Transaction &transaction, int year)
    : m_transaction(transaction)
    , m_since(year - 3, 6, 1)
{
    m_insert = std::make_unique<fb::Query>(
            transaction,
            u"insert into ORDERS (ORDERID, ORDERNUM, ORDERDATE, ORDERTEXT, DEPARTMENTID) "
            "values (?, ?, ?, ?, ?)"_s);
    m_insert->prepare();
    m_keys = std::make_unique<fb::Query>(
            transaction, u"select GEN_ID(GEN_UID, %1) from RDB$DATABASE"_s.arg(KeyBlock));
    m_keys->prepare();
    fb::Query departments(transaction, u"select DEPARTMENTID, DEPARTMENT from GUIDE_DEPARTMENT"_s);
    departments.execute();
    while (departments.next())
        m_departments[short(departments.value(0).toInt())] = departments.value(1).toString();
}

DemoOrders::~DemoOrders() = default;

bool DemoOrders::available(fb::Transaction &transaction)
{
    return fb::Query::scalar(transaction,
                             u"select count(*) from RDB$RELATIONS "
                             "where RDB$RELATION_NAME = 'ORDERS'"_s)
                   .toInt()
           > 0;
}

QDate DemoOrders::workday(const QDate &date)
{
    const int day = date.dayOfWeek();
    // Saturday (6) moves back one day and Sunday (7) moves back two, so both land on Friday.
    return day > 5 ? date.addDays(5 - day) : date;
}

QString DemoOrders::admissionNumber(int year, short department)
{
    // For 2024, 2024 % 7 is 1, so department 1 gets 380 + 11 + 1 = 392 and the number "392-с".
    return u"%1-%2"_s.arg(380 + (year % 7) * 11 + department)
            .arg(QString::fromUtf16(kindTexts[Admission].series));
}

QDate DemoOrders::admissionSigned(int year, short department)
{
    // Falls department % 5 + 1 days after 1 August, for example 3 August for department 1, moved
    // to the Friday before if that is a week-end day.
    return workday(QDate(year, 8, 1).addDays(department % 5 + 1));
}

// GEN_ID advanced by KeyBlock returns the last key of the reserved block, and keys are handed out
// from its start. For example, 1500 gives 1001 to 1500. The initial 0 > -1 makes the first call
// fetch a block.
qint64 DemoOrders::nextKey()
{
    if (m_nextKey > m_lastKey) {
        m_keys->execute();
        m_keys->next();
        m_lastKey = m_keys->value(0).toLongLong();
        m_nextKey = m_lastKey - KeyBlock + 1;
    }
    return m_nextKey++;
}

QVariant DemoOrders::find(const Request &request)
{
    if (!request.isSet() || request.signedOn < m_since)
        return {};
    // Packs date, kind and department into one number. This stays distinct while department is
    // between 0 and 999 and kind is below KindCount.
    const qint64 key = (request.signedOn.toJulianDay() * KindCount + request.kind) * 1000
                       + request.department;
    const auto found = m_index.find(key);
    if (found != m_index.end())
        return m_orders[found->second].id;

    const Order order{nextKey(), request.kind, request.department, request.signedOn};
    const KindText &text = kindTexts[request.kind];
    const auto department = m_departments.find(request.department);
    m_insert->setParam(0, order.id);
    // Only admission orders are numbered now. The others get their number in finish().
    m_insert->setParam(1,
                       request.kind == Admission ? QVariant(
                               admissionNumber(request.signedOn.year(), request.department))
                                                 : QVariant());
    m_insert->setParam(2, request.signedOn);
    m_insert->setParam(
            3,
            rtf({u"ПРИКАЗ"_s,
                 QString::fromUtf16(text.title),
                 department == m_departments.end() ? QString() : department->second,
                 QString::fromUtf16(text.text).arg(request.effective.toString(u"dd.MM.yyyy"_s))}));
    m_insert->setParam(4, request.department);
    m_insert->execute();
    // The index holds the position in m_orders rather than a pointer, so growing the vector leaves
    // it valid.
    m_index.emplace(key, m_orders.size());
    m_orders.push_back(order);
    return order.id;
}

void DemoOrders::finish()
{
    std::vector<const Order *> numbered;
    for (const Order &order : m_orders)
        if (order.kind != Admission)
            numbered.push_back(&order);
    // Ordering by date, then kind, then faculty makes the numbering repeatable when several orders
    // share a day.
    std::sort(numbered.begin(), numbered.end(), [](const Order *a, const Order *b) {
        return std::tie(a->date, a->kind, a->department)
               < std::tie(b->date, b->kind, b->department);
    });
    fb::Query update(m_transaction, u"update ORDERS set ORDERNUM = ? where ORDERID = ?"_s);
    update.prepare();
    std::map<QString, int> last; // by series and year
    for (const Order *order : numbered) {
        const QString series = QString::fromUtf16(kindTexts[order->kind].series);
        // The counter key joins series and year, so the "у" orders of each year start again at 1.
        // Kinds that share a series share its counter.
        const int number = ++last[series + QString::number(order->date.year())];
        update.setParam(0, u"%1-%2"_s.arg(number).arg(series));
        update.setParam(1, order->id);
        update.execute();
    }
}
