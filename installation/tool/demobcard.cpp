/*
 * Generates grade-book sheets and scores for the modules that active students with a group took in
 * academic years before the given one. The rows come from V_STUDENT_MODULES, sorted so that each
 * department's semester is contiguous and, within it, each variant's groups follow one another.
 * make walks that order. It opens a new sheet whenever the variant or the group changes and, after
 * each variant, one retake sheet for its failed students. Two prepared inserts and an id query do
 * the writing, and the work is committed retaining after each department's semester.
 */
#include "demobcard.h"

#include "demorandom.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDate>
#include <QList>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// One student's module in one semester, as read from the view. departmentId stays a QVariant so it
// is passed back to the sheet unchanged, null included.
struct Entry
{
    qint64 studentId;
    QVariant departmentId;
    QString groupNum;
    qint64 variantId;
    int eduYear;
    int semester;
};

// Values for one B_TESTLIST row. groupNum is a null QVariant on retake sheets, which gather all
// groups, and retake is 1 there and 0 on ordinary sheets.
struct Sheet
{
    QString number;
    QDate date;
    QVariant departmentId;
    QVariant groupNum;
    qint64 variantId;
    int eduYear;
    int semester;
    int retake;
};

// Named results: "не явился" (1).
constexpr int Absent = 1;

// The day of a semester's session: late January after an autumn one, late June after spring.
QDate sessionDay(int eduYear, int semester, int offset)
{
    // Odd semesters end in a January session of the next calendar year, even ones in June.
    // Example: eduYear Y, semester 3, offset 2 gives 22 January of Y+1, moved on if that falls on
    // a weekend.
    const QDate day = semester % 2 == 1 ? QDate(eduYear + 1, 1, 20) : QDate(eduYear + 1, 6, 20);
    QDate result = day.addDays(offset);
    // Saturday and Sunday (dayOfWeek 6 and 7) are pushed forward to the next Monday.
    while (result.dayOfWeek() > 5)
        result = result.addDays(1);
    return result;
}

} // namespace

bool DemoBCard::available(fb::Transaction &transaction)
{
    // Both checks are needed: the score table must exist, and STUDENT2VARIANT must already hold
    // deliveries, such as those DemoBPlan::make inserts.
    return fb::Query::scalar(transaction,
                             u"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = "
                             "'STUDENT2TESTLIST'"_s)
                           .toInt()
                   > 0
           && fb::Query::scalar(transaction, u"select count(*) from STUDENT2VARIANT"_s).toInt() > 0;
}

void DemoBCard::make(fb::Transaction &transaction, int year, quint64 seed)
{
    QList<Entry> entries;
    {
        fb::Query query(transaction,
                        u"select SM.STUDENTID, S.DEPARTMENTID, S.GROUPNUM, SM.VARIANTID, "
                        "SM.EDUYEAR, SM.SEMESTER from V_STUDENT_MODULES SM "
                        "inner join STUDENTS S on S.STUDENTID = SM.STUDENTID "
                        "where SM.EDUYEAR < ?YEAR and S.ARCHIVE = 0 and S.GROUPNUM is not null "
                        "order by S.DEPARTMENTID, SM.EDUYEAR, SM.SEMESTER, SM.VARIANTID, "
                        "S.GROUPNUM, S.FIO"_s);
        query.setParam("YEAR", year);
        query.execute();
        while (query.next())
            entries.append({query.value(0).toLongLong(),
                            query.value(1),
                            query.value(2).toString(),
                            query.value(3).toLongLong(),
                            query.value(4).toInt(),
                            query.value(5).toInt()});
    }
    // With nothing to grade, no generator or prepared statements are set up.
    if (entries.isEmpty())
        return;

    DemoRandom random(seed * 7919ULL + 34ULL);
    fb::Query newId(transaction, u"select ID from SP_GEN_UID"_s);
    fb::Query header(transaction,
                     u"insert into B_TESTLIST (TESTLISTID, TESTLISTNUM, TESTDATE, SEMESTER, "
                     "EDUYEAR, DEPARTMENTID, VARIANTID, GROUPNUM, ISRETAKE) values (?ID, ?NUM, "
                     "?DATE, ?SEMESTER, ?EDUYEAR, ?DEPARTMENTID, ?VARIANTID, ?GROUPNUM, "
                     "?RETAKE)"_s);
    fb::Query score(transaction,
                    u"insert into STUDENT2TESTLIST (STUDENTID, TESTLISTID, CREDITS_CUR, "
                    "CREDITS_IND, CREDITS_TEST, TESTRESULTID) values (?S, ?T, ?CUR, ?IND, "
                    "?TEST, ?RESULT)"_s);
    // Each sheet takes a fresh id from SP_GEN_UID. The id query is closed so it can run again for
    // the next sheet, and the id is returned for the score rows.
    const auto insertSheet = [&](const Sheet &sheet) {
        newId.execute();
        newId.next();
        const QVariant id = newId.value(0);
        newId.close();
        header.setParam("ID", id);
        header.setParam("NUM", sheet.number);
        header.setParam("DATE", sheet.date);
        header.setParam("SEMESTER", sheet.semester);
        header.setParam("EDUYEAR", sheet.eduYear);
        header.setParam("DEPARTMENTID", sheet.departmentId);
        header.setParam("VARIANTID", sheet.variantId);
        header.setParam("GROUPNUM", sheet.groupNum);
        header.setParam("RETAKE", sheet.retake);
        header.execute();
        return id;
    };
    // Scores of a sitting; a retake passes more often. Returns whether the student passed.
    const auto sit = [&](qint64 student, const QVariant &sheet, bool retake) {
        // ind is capped at 120 - cur, so current and individual work together stay within 120: cur
        // 105 leaves ind at most 15.
        const int cur = random.between(55, 105);
        const int ind = random.between(0, qMin(20, 120 - cur));
        QVariant test;
        QVariant result;
        bool passed = true;
        // Absence is only drawn on a first sitting and leaves no test score. Otherwise 7% of
        // sittings (10% on a retake) fail with 20..49, and the rest score 50..80.
        if (!retake && random.chance(0.02)) {
            result = Absent;
            passed = false;
        } else if (random.chance(retake ? 0.1 : 0.07)) {
            test = random.between(20, 49);
            passed = false;
        } else {
            test = random.between(50, 80);
        }
        score.setParam("S", student);
        score.setParam("T", sheet);
        score.setParam("CUR", cur);
        score.setParam("IND", ind);
        score.setParam("TEST", test);
        score.setParam("RESULT", result);
        score.execute();
        return passed;
    };

    int first = 0;
    while (first < entries.size()) {
        // One faculty's semester: its modules numbered D = 1, 2, ...
        const Entry &head = entries.at(first);
        // entries is sorted by department, year and semester first, so scanning to the first
        // differing row gives the block [first, end).
        int end = first;
        while (end < entries.size() && entries.at(end).departmentId == head.departmentId
               && entries.at(end).eduYear == head.eduYear
               && entries.at(end).semester == head.semester)
            ++end;
        // d numbers the variants inside this block. The -1 variant and the null sheet make the
        // first entry open a new variant and a new sheet.
        int d = 0;
        qint64 variant = -1;
        QString group;
        QVariant sheet;
        QList<qint64> failed;
        // Writes one retake sheet for the variant just finished, numbered П-d, dated 14 days into
        // the session and shared by all groups. Every student who failed sits it once; a second
        // failure gets no further sheet.
        const auto retakes = [&] {
            if (failed.isEmpty())
                return;
            const Sheet retakeSheet{u"П-%1"_s.arg(d),
                                    sessionDay(head.eduYear, head.semester, 14),
                                    head.departmentId,
                                    QVariant(),
                                    variant,
                                    head.eduYear,
                                    head.semester,
                                    1};
            const QVariant id = insertSheet(retakeSheet);
            for (qint64 student : failed)
                sit(student, id, true);
            failed.clear();
        };
        for (int i = first; i < end; ++i) {
            const Entry &entry = entries.at(i);
            // Variants are contiguous within the block (the next sort key), so a change means the
            // previous one is done and its retakes go first. group is cleared so the next entry
            // opens a sheet even if its group matches the last one.
            if (entry.variantId != variant) {
                retakes();
                variant = entry.variantId;
                ++d;
                group.clear();
            }
            // A sheet is numbered d/group, e.g. 2/101 for the second variant's group 101, and
            // dated d days into the session.
            if (entry.groupNum != group || sheet.isNull()) {
                group = entry.groupNum;
                sheet = insertSheet({u"%1/%2"_s.arg(d).arg(group),
                                     sessionDay(entry.eduYear, entry.semester, d),
                                     entry.departmentId,
                                     group,
                                     variant,
                                     entry.eduYear,
                                     entry.semester,
                                     0});
            }
            if (!sit(entry.studentId, sheet, false))
                failed << entry.studentId;
        }
        // The block's last variant has no successor to trigger its retakes.
        retakes();
        first = end;
        // Committing per block while retaining the transaction keeps the prepared queries usable
        // for the next block.
        transaction.commitRetaining();
    }
}
