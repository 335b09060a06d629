/*
 * Runs the stored procedure SP_EXP_MIN_COMMON over 01.09.2024–31.08.2025 against the students each
 * case builds, and compares its output with expected counts. Output rows are keyed by education
 * form, basis and citizenship type. Only non-zero count columns are kept, so a case lists only
 * what it expects to be counted. Every case gets a new fixture, so students from one case never
 * reach another.
 */
#include "minstatfixture.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QMap>

namespace {

// The non-zero counts of the procedure's rows, by "form/basis/citizenship".
using Counts = QMap<QString, QMap<QString, int>>;

// setUp adds the case's students, onlyNew is passed to the procedure as N, and expected uses the
// Counts layout.
struct ProcedureCase
{
    const char *name;
    std::function<void(MinStatFixture &)> setUp;
    bool onlyNew;
    Counts expected;
};

} // namespace

// The using-declarations make the fixture helpers public, and the empty TestBody makes the class
// constructible. Together they let one table-driven test build a fixture per case in a loop.
class ProcedureTest : public MinStatFixture
{
public:
    using MinStatFixture::addHistory;
    using MinStatFixture::addStudent;
    using MinStatFixture::SetUp;
    using MinStatFixture::Student;

    void TestBody() override {}

    Counts run(bool onlyNew)
    {
        fb::Transaction tr(m_db.database());
        tr.start();
        fb::Query query(tr, QStringLiteral("select * from SP_EXP_MIN_COMMON(:D1, :D2, :N)"));
        query.setParam("D1", d(2024, 9, 1));
        query.setParam("D2", d(2025, 8, 31));
        // onlyNew goes in as 1 or 0.
        query.setParam("N", onlyNew ? 1 : 0);
        query.execute();
        Counts counts;
        while (query.next()) {
            // Codes are trimmed so padded values still match keys such as "ДН/Б/УКР".
            const QString key = QStringLiteral("%1/%2/%3")
                                        .arg(query.value("EDUFORMID").toString().trimmed(),
                                             query.value("EDUBASISID").toString().trimmed(),
                                             query.value("COUNTRYTYPE").toString().trimmed());
            // The procedure must give at most one row per combination.
            EXPECT_FALSE(counts.contains(key)) << "two rows for " << key.toStdString();
            QMap<QString, int> &row = counts[key];
            for (int i = 0; i < query.fieldCount(); ++i) {
                const QString name = query.fieldName(i);
                // Count columns are those starting with C, except the COUNTRY fields of the key. A
                // count must never be null.
                if (name.startsWith(QLatin1String("C"))
                    && !name.startsWith(QLatin1String("COUNTRY"))) {
                    EXPECT_FALSE(query.isNull(i)) << name.toStdString();
                    // Zeros are dropped, so a row counting nothing is an empty inner map.
                    if (query.value(i).toInt() != 0)
                        row[name] = query.value(i).toInt();
                }
            }
        }
        return counts;
    }
};

namespace {

std::string text(const Counts &counts)
{
    QStringList lines;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        QStringList values;
        for (auto v = it->cbegin(); v != it->cend(); ++v)
            values << QStringLiteral("%1=%2").arg(v.key()).arg(v.value());
        lines << it.key() + QStringLiteral(": ") + values.join(u' ');
    }
    return lines.join(u'\n').toStdString();
}

// The fixture's d is protected, so the case lambdas, which are not members, use this copy.
QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

} // namespace

// The period is 01.09.2024–31.08.2025 in every case; faculty 1, speciality 1.
TEST(MinStatProcedure, CountsTheMovementOfThePeriod)
{
    using T = ProcedureTest;
    const ProcedureCase cases[] = {
            {"admission in the period",
             [](MinStatFixture &f) {
                 // The loop always passes a ProcedureTest, which makes the fixture's helpers
                 // public.
                 auto &t = static_cast<T &>(f);
                 // A null COUNTRYID is counted under citizenship type "УКР", as this case's
                 // expected key shows.
                 t.addStudent({.id = 1, .sex = QStringLiteral("Ж"), .admission = d(2024, 9, 1)});
                 t.addHistory("HS_MOVEMENT", 1, d(2024, 9, 1), "MOVEMENTID", 1);
             },
             false,
             {{"ДН/Б/УКР", {{"CS1", 1}, {"CIN1", 1}, {"CSW1", 1}}}}},
            {"admission after D2",
             [](MinStatFixture &f) {
                 auto &t = static_cast<T &>(f);
                 // Admission after D2 counts nothing.
                 t.addStudent({.id = 1, .admission = d(2025, 9, 1)});
                 t.addHistory("HS_MOVEMENT", 1, d(2025, 9, 1), "MOVEMENTID", 1);
             },
             false,
             {}},
            {"promotion: the course on D2",
             [](MinStatFixture &f) {
                 auto &t = static_cast<T &>(f);
                 // The course on D2 is 2, because the change to 3 is dated after D2. So CS2 is
                 // counted although the register says 3.
                 t.addStudent({.id = 1, .course = 3, .admission = d(2023, 9, 1)});
                 t.addHistory("HS_COURSE", 1, d(2023, 9, 1), "COURSE", 1);
                 t.addHistory("HS_COURSE", 1, d(2024, 9, 1), "COURSE", 2);
                 t.addHistory("HS_COURSE", 1, d(2025, 9, 1), "COURSE", 3);
             },
             false,
             {{"ДН/Б/УКР", {{"CS2", 1}}}}},
            {"expulsion",
             [](MinStatFixture &f) {
                 auto &t = static_cast<T &>(f);
                 // Leaving within the period counts COUT3 for the third course and no studying
                 // count.
                 t.addStudent({.id = 1, .course = 3, .status = 4, .admission = d(2022, 9, 1)});
                 t.addHistory("HS_STATUS", 1, d(2022, 9, 1), "STATUSID", 1);
                 t.addHistory("HS_STATUS", 1, d(2025, 3, 1), "STATUSID", 4);
                 t.addHistory("HS_MOVEMENT", 1, d(2025, 3, 1), "MOVEMENTID", 10);
             },
             false,
             {{"ДН/Б/УКР", {{"COUT3", 1}}}}},
            {"expulsion, only new admission and graduation",
             [](MinStatFixture &f) {
                 auto &t = static_cast<T &>(f);
                 // With onlyNew, the same expulsion counts nothing.
                 t.addStudent({.id = 1, .course = 3, .status = 4, .admission = d(2022, 9, 1)});
                 t.addHistory("HS_STATUS", 1, d(2025, 3, 1), "STATUSID", 4);
                 t.addHistory("HS_MOVEMENT", 1, d(2025, 3, 1), "MOVEMENTID", 10);
             },
             true,
             {}},
            {"graduation",
             [](MinStatFixture &f) {
                 auto &t = static_cast<T &>(f);
                 // Graduation in the period is counted even with onlyNew.
                 t.addStudent({.id = 1, .course = 6, .status = 5, .admission = d(2019, 9, 1)});
                 t.addHistory("HS_STATUS", 1, d(2019, 9, 1), "STATUSID", 1);
                 t.addHistory("HS_STATUS", 1, d(2025, 6, 30), "STATUSID", 5);
                 t.addHistory("HS_MOVEMENT", 1, d(2025, 6, 30), "MOVEMENTID", 11);
             },
             true,
             {{"ДН/Б/УКР", {{"COUT6", 1}}}}},
            {"academic leave counts as studying",
             [](MinStatFixture &f) {
                 auto &t = static_cast<T &>(f);
                 // Status 2 with a movement in the period still counts the student as studying in
                 // course 2, with no in or out count.
                 t.addStudent({.id = 1, .course = 2, .status = 2, .admission = d(2023, 9, 1)});
                 t.addHistory("HS_STATUS", 1, d(2025, 1, 10), "STATUSID", 2);
                 t.addHistory("HS_MOVEMENT", 1, d(2025, 1, 10), "MOVEMENTID", 7);
             },
             false,
             {{"ДН/Б/УКР", {{"CS2", 1}}}}},
            {"reinstatement",
             [](MinStatFixture &f) {
                 auto &t = static_cast<T &>(f);
                 // Reinstatement counts CIN2 as well as CS2, while the onlyNew variant below keeps
                 // only CS2.
                 t.addStudent({.id = 1, .course = 2, .admission = d(2022, 9, 1)});
                 t.addHistory("HS_MOVEMENT", 1, d(2025, 2, 1), "MOVEMENTID", 9);
             },
             false,
             {{"ДН/Б/УКР", {{"CS2", 1}, {"CIN2", 1}}}}},
            {"reinstatement, only new admission and graduation",
             [](MinStatFixture &f) {
                 auto &t = static_cast<T &>(f);
                 t.addStudent({.id = 1, .course = 2, .admission = d(2022, 9, 1)});
                 t.addHistory("HS_MOVEMENT", 1, d(2025, 2, 1), "MOVEMENTID", 9);
             },
             true,
             {{"ДН/Б/УКР", {{"CS2", 1}}}}},
            {"a move to the budget: admitted on contract, on the budget on D2",
             [](MinStatFixture &f) {
                 auto &t = static_cast<T &>(f);
                 // The admission is counted under the basis on the admission date (К), and
                 // studying under the basis on D2 (Б).
                 t.addStudent(
                         {.id = 1, .eduBasis = QStringLiteral("Б"), .admission = d(2024, 9, 1)});
                 t.addHistory("HS_EDUBASIS", 1, d(2024, 9, 1), "EDUBASISID", QStringLiteral("К"));
                 t.addHistory("HS_EDUBASIS", 1, d(2025, 2, 1), "EDUBASISID", QStringLiteral("Б"));
                 t.addHistory("HS_MOVEMENT", 1, d(2024, 9, 1), "MOVEMENTID", 1);
             },
             false,
             {{"ДН/К/УКР", {{"CIN1", 1}}}, {"ДН/Б/УКР", {{"CS1", 1}}}}},
            {"no history rows: the register's values, citizenship by country",
             [](MinStatFixture &f) {
                 auto &t = static_cast<T &>(f);
                 // Without history rows the register's values apply. COUNTRYID 10 gives key "ЗАК",
                 // and the woman, student 2, adds CSW4.
                 t.addStudent({.id = 1,
                               .course = 4,
                               .eduForm = QStringLiteral("ЗЧ"),
                               .eduBasis = QStringLiteral("К"),
                               .country = 10});
                 t.addStudent({.id = 2,
                               .course = 4,
                               .sex = QStringLiteral("Ж"),
                               .eduForm = QStringLiteral("ЗЧ"),
                               .eduBasis = QStringLiteral("К")});
             },
             false,
             {{"ЗЧ/К/ЗАК", {{"CS4", 1}}}, {"ЗЧ/К/УКР", {{"CS4", 1}, {"CSW4", 1}}}}},
            {"expelled before the period",
             [](MinStatFixture &f) {
                 auto &t = static_cast<T &>(f);
                 // A status change before the period counts nothing.
                 t.addStudent({.id = 1, .course = 2, .status = 4, .admission = d(2022, 9, 1)});
                 t.addHistory("HS_STATUS", 1, d(2024, 3, 1), "STATUSID", 4);
                 t.addHistory("HS_MOVEMENT", 1, d(2024, 3, 1), "MOVEMENTID", 10);
             },
             false,
             {}},
    };
    for (const ProcedureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own fixture and calls SetUp itself, since the test runner does not
        // run it for this object.
        ProcedureTest test;
        test.SetUp();
        c.setUp(test);
        const Counts counts = test.run(c.onlyNew);
        // Both sides are printed as text, so a failure shows every key and column.
        EXPECT_EQ(counts, c.expected) << "got:\n"
                                      << text(counts) << "\nexpected:\n"
                                      << text(c.expected);
    }
}
