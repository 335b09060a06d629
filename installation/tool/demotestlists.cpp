/*
 * Puts the exam lines of the record cards onto exam sheets and binds each line to its sheet.
 * make() first reads every line of the last finished session (semester 2 × course − 2) of students
 * who are not archived and have a group, and buffers them in an order that keeps each sheet's
 * lines together. It then walks them once: it creates a sheet through SP_TESTLIST_I whenever the
 * faculty, plan, retake flag, discipline, kind, form or group changes, and writes the sheet's id
 * into STUDENTMARK.TESTLISTID. make() calls the procedure that available() looks for.
 */
#include "demotestlists.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDate>
#include <QList>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// One record-card line: the key that finds it again (student, plan, order number) and the fields
// that decide its sheet. Ids stay QVariant so they go back into parameters as they were read.
struct Line
{
    QVariant studentId;
    QVariant planId;
    QVariant numOrder;
    QVariant departmentId;
    QString groupNum;
    QVariant eduYear;
    QVariant semester;
    QVariant disciplineId;
    QString disciplineType;
    QString formReport;
    QDate date;
    // ISRETAKE as an int; any nonzero value makes a retake sheet numbered "П-D/g".
    int retake;
};

} // namespace

// True when a procedure named SP_TESTLIST_I is listed in the system table.
bool DemoTestLists::available(fb::Transaction &transaction)
{
    return fb::Query::scalar(transaction,
                             u"select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = "
                             "'SP_TESTLIST_I'"_s)
                   .toInt()
           > 0;
}

void DemoTestLists::make(fb::Transaction &transaction)
{
    // All rows are read into memory and the reading query goes out of scope before any STUDENTMARK
    // row it selected is updated.
    QList<Line> lines;
    {
        // For course 3 the semester is 4, the spring one before the current autumn one. Only lines
        // with a report form, an exam date and no sheet yet are taken, so a second run binds only
        // new lines. The order puts the sheet's key fields before the group, so a sheet's lines
        // are adjacent, and a session's disciplines follow one another.
        fb::Query query(transaction,
                        u"select SM.STUDENTID, SM.PLANID, SM.NUMORDER, S.DEPARTMENTID, S.GROUPNUM, "
                        "SP.EDUYEAR, SP.SEMESTER, SM.DISCIPLINEID, SM.DISCIPLINETYPE, "
                        "SM.FORMREPORT, SM.EXAMINATIONDATE, SM.ISRETAKE "
                        "from STUDENTS S "
                        "inner join STUDENTPLAN SP on SP.STUDENTID = S.STUDENTID "
                        "and SP.SEMESTER = 2 * S.COURSE - 2 "
                        "inner join STUDENTMARK SM on SM.STUDENTID = SP.STUDENTID "
                        "and SM.PLANID = SP.PLANID "
                        "where S.ARCHIVE = 0 and S.COURSE >= 2 and S.GROUPNUM is not null "
                        "and SM.FORMREPORT <> '-' and SM.EXAMINATIONDATE is not null "
                        "and SM.TESTLISTID is null "
                        "order by S.DEPARTMENTID, SP.PLANID, SM.ISRETAKE, SM.DISCIPLINEID, "
                        "SM.DISCIPLINETYPE, SM.FORMREPORT, S.GROUPNUM"_s);
        query.execute();
        while (query.next())
            lines.append({query.value(0),
                          query.value(1),
                          query.value(2),
                          query.value(3),
                          query.value(4).toString(),
                          query.value(5),
                          query.value(6),
                          query.value(7),
                          query.value(8).toString(),
                          query.value(9).toString(),
                          query.value(10).toDate(),
                          query.value(11).toInt()});
    }
    // Prepared once and reused; it returns the new sheet's TESTLISTID.
    fb::Query header(transaction,
                     u"select TESTLISTID from SP_TESTLIST_I(?NUM, ?DAY, ?RETAKE, ?DEP, ?GRP, "
                     "?SEMESTER, ?EDUYEAR, ?DISCIPLINE, ?DTYPE, ?FORM)"_s);
    fb::Query bind(transaction,
                   u"update STUDENTMARK set TESTLISTID = ?T where STUDENTID = ?S and PLANID = ?P "
                   "and NUMORDER = ?N"_s);
    fb::Query date(transaction,
                   u"update STUDENTTESTLIST set TESTDATE = ?DAY where TESTLISTID = ?T"_s);
    // A session here is one faculty, plan and retake flag; its sheets share one run of numbers D.
    const auto sameSession = [](const Line &a, const Line &b) {
        return a.departmentId == b.departmentId && a.planId == b.planId && a.retake == b.retake;
    };
    const auto sameDiscipline = [&](const Line &a, const Line &b) {
        return sameSession(a, b) && a.disciplineId == b.disciplineId
               && a.disciplineType == b.disciplineType && a.formReport == b.formReport;
    };
    // d is the current D, sheet the current TESTLISTID, first the earliest date on that sheet.
    int d = 0;
    QVariant sheet;
    QDate first;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        const Line *previous = i > 0 ? &lines[i - 1] : nullptr;
        // D goes up when the discipline changes inside a session and restarts at 1 in a new one.
        // Example: non-retake discipline A for groups 101 and 102, then B for 101, gives "1/101",
        // "1/102", "2/101"; a retake of A that follows starts over as "П-1/101".
        if (!previous || !sameDiscipline(*previous, line))
            d = previous && sameSession(*previous, line) ? d + 1 : 1;
        // A new sheet starts for a new discipline key or a new group; otherwise the line joins the
        // current sheet.
        if (!previous || !sameDiscipline(*previous, line) || previous->groupNum != line.groupNum) {
            header.setParam("NUM",
                            (line.retake ? u"П-"_s : QString()) + QString::number(d)
                                    + QLatin1Char('/') + line.groupNum);
            header.setParam("DAY", line.date);
            header.setParam("RETAKE", line.retake);
            header.setParam("DEP", line.departmentId);
            header.setParam("GRP", line.groupNum);
            header.setParam("SEMESTER", line.semester);
            header.setParam("EDUYEAR", line.eduYear);
            header.setParam("DISCIPLINE", line.disciplineId);
            header.setParam("DTYPE", line.disciplineType);
            header.setParam("FORM", line.formReport);
            header.execute();
            // The procedure's single row holds the new id; the query is closed before its next
            // execution.
            header.next();
            sheet = header.value(0);
            header.close();
            first = line.date;
        } else if (line.date < first) {
            // The sheet's date is the group's first day of that exam.
            first = line.date;
            date.setParam("DAY", first);
            date.setParam("T", sheet);
            date.execute();
        }
        // Every line is bound to the current sheet, whether it opened a new sheet or joined one.
        bind.setParam("T", sheet);
        bind.setParam("S", line.studentId);
        bind.setParam("P", line.planId);
        bind.setParam("N", line.numOrder);
        bind.execute();
    }
}
