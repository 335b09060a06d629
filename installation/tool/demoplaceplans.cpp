/*
 * Builds graduate placement plans from the graduates already in STUDENTS. make takes up to
 * PlannedYears of the most recent graduation years among students with STATUSID GraduateStatus,
 * and makeYear handles each year in three passes in the caller's transaction. The first pass reads
 * that year's graduates for each planned speciality and deals each one to an appointment. The
 * second inserts one PLACEPLAN row per appointment used, with padded counts per speciality column.
 * The third points each graduate's PLACEPLANID at the row of his appointment. Graduates of
 * specialities missing from planned are never read, so their rows are not touched.
 */
#include "demoplaceplans.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QList>
#include <QVariant>

#include <array>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Upper bound on the number of graduation years given a plan; fewer plans are made when the
// graduates have fewer distinct years.
constexpr int PlannedYears = 5;
constexpr int GraduateStatus = 5;

// A planned speciality: its column in the plan and the places of appointment that take its
// graduates (GUIDE_APPOINTMENT of the reference data).
struct PlannedSpeciality
{
    int specialityId;
    const char *column;
    std::vector<int> appointments;
};

const std::array<PlannedSpeciality, 5> planned{{
        {1, "MEDICALCRAFT", {1, 2, 4, 8, 9}},
        {2, "PEDIATRICS", {3, 1, 4, 8, 9}},
        {5, "PROFILACTICCRAFT", {7, 8, 9}},
        {3, "STOMATOLOGY", {5, 4, 8, 9}},
        {4, "PHARMACY", {6, 9}},
}};

void makeYear(fb::Transaction &transaction, int year)
{
    // appointment -> graduates of each planned speciality assigned to it
    std::map<int, std::array<int, planned.size()>> assigned;
    std::vector<std::pair<qint64, int>> graduates; // student, appointment
    for (size_t s = 0; s < planned.size(); ++s) {
        const PlannedSpeciality &speciality = planned[s];
        fb::Query query(
                transaction,
                u"select STUDENTID from STUDENTS where STATUSID = ?STATUS and SPECIALITYID "
                "= ?SPECIALITY and extract(year from GRADUATIONDATE) = ?Y order by STUDENTID"_s);
        query.setParam("STATUS", GraduateStatus);
        query.setParam("SPECIALITY", speciality.specialityId);
        query.setParam("Y", year);
        query.execute();
        int i = 0;
        while (query.next()) {
            // Most go to the first places of the list, the rest round the others.
            const size_t n = speciality.appointments.size();
            // i counts per speciality. Every third graduate (i = 0, 3, 6, ...) goes to the first
            // appointment and the others go to index i mod n. For {1, 2, 4, 8, 9}, i = 0..6 gives
            // 1, 2, 4, 1, 9, 1, 1, so the first place takes about half.
            const int appointment = speciality.appointments[i % 3 == 0 ? 0 : size_t(i) % n];
            assigned[appointment][s] += 1;
            graduates.emplace_back(query.value(0).toLongLong(), appointment);
            ++i;
        }
    }

    fb::Query insert(transaction,
                     u"insert into PLACEPLAN (PLACEPLANID, PLANYEAR, PLACEPLANNUM, APPOINTMENTID, "
                     "MEDICALCRAFT, PEDIATRICS, PROFILACTICCRAFT, STOMATOLOGY, PHARMACY) values "
                     "(?ID, ?Y, ?NUM, ?APPOINTMENT, ?C0, ?C1, ?C2, ?C3, ?C4)"_s);
    std::map<int, qint64> keys;
    int number = 0;
    // The map is iterated in ascending appointment id, so PLACEPLANNUM 1, 2, ... follows that
    // order; keys records each row's PLACEPLANID for the update pass.
    for (const auto &[appointment, counts] : assigned) {
        ++number;
        // Key is year * 10000 + number, so the third appointment of 2023 gets 20230003; keys of
        // different years stay apart while a year has fewer than 10000 rows.
        const qint64 key = qint64(year) * 10000 + number;
        keys[appointment] = key;
        insert.setParam("ID", key);
        insert.setParam("Y", year);
        insert.setParam("NUM", number);
        insert.setParam("APPOINTMENT", appointment);
        for (size_t s = 0; s < planned.size(); ++s) {
            const int count = counts[s];
            // An empty column is written as NULL. Otherwise the count gets a fifth extra, rounded
            // down: 7 graduates give 7 + 1 = 8 places, and 4 give 4.
            insert.setParam(u"C%1"_s.arg(s), count == 0 ? QVariant() : QVariant(count + count / 5));
        }
        insert.execute();
    }

    fb::Query update(transaction,
                     u"update STUDENTS set PLACEPLANID = ?PLAN where STUDENTID = ?ID"_s);
    for (const auto &[student, appointment] : graduates) {
        // Every appointment stored in graduates was also counted in assigned and so got a key,
        // which keeps at() from throwing.
        update.setParam("PLAN", keys.at(appointment));
        update.setParam("ID", student);
        update.execute();
    }
}

} // namespace

bool DemoPlacePlans::available(fb::Transaction &transaction)
{
    // Looks the table up in the Firebird system catalogue, where RDB$RELATION_NAME holds the
    // upper-case name.
    return fb::Query::scalar(transaction,
                             u"select count(*) from RDB$RELATIONS "
                             "where RDB$RELATION_NAME = 'PLACEPLAN'"_s)
                   .toInt()
           > 0;
}

void DemoPlacePlans::make(fb::Transaction &transaction)
{
    QList<int> years;
    fb::Query query(transaction,
                    u"select distinct extract(year from GRADUATIONDATE) from STUDENTS where "
                    "STATUSID = ?STATUS and GRADUATIONDATE is not null order by 1 desc"_s);
    query.setParam("STATUS", GraduateStatus);
    query.execute();
    // Years come newest first, so the loop keeps the latest PlannedYears of them and stops reading
    // early.
    while (query.next() && years.size() < PlannedYears)
        years << query.value(0).toInt();
    for (int year : years)
        makeYear(transaction, year);
}
