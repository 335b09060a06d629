/*
 * Prepares exam sheets for chosen lines of one student's plan and later writes them to the
 * database. Prepare reads every line's heading (discipline, kind, form, group, year and semester)
 * in one query. It then runs, once per line, a stored procedure chosen by Choice that lists the
 * students, and the inherited m_sheets groups them into sheets, filling each sheet from its line's
 * heading. createSheets inserts a header for each sheet with students, binds that sheet's checked
 * students to it, and returns the new sheet ids in order. The inherited settings Choice, Retake,
 * LimitOn and MaxStudents are read by Prepare and must be set first.
 */
#include "testlistcreate.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDate>
#include <QHash>

namespace {

// @NUMORDERS is replaced by a comma list of line numbers because an IN list can't be passed as one
// parameter. The left joins keep a line whose guide rows are missing, giving null names.
const QString HeadingSql = QStringLiteral(
        "select SM.NUMORDER, S.DEPARTMENTID, GDP.DEPARTMENT, S.GROUPNUM, SP.SEMESTER, "
        "SP.EDUYEAR, GEY.EDUYEARSTR, SM.DISCIPLINEID, GD.DISCIPLINE, SM.DISCIPLINETYPE, "
        "GDT.DISCIPLINETYPENAME, SM.FORMREPORT, GFR.FORMREPORTNAME "
        "from STUDENTS S "
        "inner join STUDENTPLAN SP on SP.STUDENTID = S.STUDENTID "
        "inner join STUDENTMARK SM on SM.STUDENTID = SP.STUDENTID and SM.PLANID = SP.PLANID "
        "left join GUIDE_DEPARTMENT GDP on GDP.DEPARTMENTID = S.DEPARTMENTID "
        "left join GUIDE_EDUYEAR GEY on GEY.EDUYEAR = SP.EDUYEAR "
        "left join GUIDE_DISCIPLINE GD on GD.DISCIPLINEID = SM.DISCIPLINEID "
        "left join GUIDE_DISCIPLINETYPE GDT on GDT.DISCIPLINETYPE = SM.DISCIPLINETYPE "
        "left join GUIDE_FORMREPORT GFR on GFR.FORMREPORT = SM.FORMREPORT "
        "where S.STUDENTID = ?STUDENTID and SP.PLANID = ?PLANID and SM.NUMORDER in (@NUMORDERS)");

// @ForIndex is replaced by a procedure name. CHECKED is 1 exactly when the procedure returns a
// line number for the student.
const QString StudentsSql = QStringLiteral(
        "select S.STUDENTID, S.FIO, SPGS.GROUPNUM, SPGS.NUMORDER, "
        "case when SPGS.NUMORDER is null then 0 else 1 end as CHECKED "
        "from @ForIndex(?STUDENTID, ?PLANID, ?NUMORDER, ?ISRETAKE, ?SELECTEDSTUDENTS) SPGS "
        "inner join STUDENTS S on S.STUDENTID = SPGS.STUDENTID "
        "order by SPGS.GROUPNUM, S.FIO");

// For example, {3, 5, 12} gives "3,5,12". Prepare never passes an empty list because it returns
// before this is needed.
QString numberList(const QList<int> &numbers)
{
    QStringList parts;
    for (int number : numbers)
        parts << QString::number(number);
    return parts.join(QLatin1Char(','));
}

} // namespace

TTestListCreate::TTestListCreate() = default;

QList<int> TTestListCreate::ParseNumOrders(const QString &text)
{
    QList<int> numbers;
    // Every comma-separated part must be a whole number from 1 to 32767, so "3, 5" gives {3, 5},
    // while "3,,5", "0" or an empty text raise. Duplicates are kept.
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        if (!ok || number < 1 || number > 32767)
            throw LxError(FormatText(LxTr("Неверный список строк: \"%s\""), {text}));
        numbers << number;
    }
    return numbers;
}

void TTestListCreate::Prepare(const QVariant &studentId,
                              int planId,
                              const QList<int> &numOrders,
                              const QString &selectedStudents)
{
    // CheckParams runs first, so invalid settings raise before any preparation starts.
    CheckParams();
    // With LimitOn off, -1 is passed as the student limit.
    beginPrepare(LimitOn ? MaxStudents : -1);
    m_studentId = studentId;
    m_planId = planId;
    // An empty line list leaves the preparation with no sheets and no database access.
    if (numOrders.isEmpty())
        return;

    fb::Transaction &tran = *DM->Tran();
    QHash<int, TTestList> headings;
    {
        QString sql = HeadingSql;
        // The list is built from integers, so only digits and commas enter the SQL text.
        sql.replace(QStringLiteral("@NUMORDERS"), numberList(numOrders));
        fb::Query heading(tran, sql);
        heading.setParam("STUDENTID", studentId);
        heading.setParam("PLANID", planId);
        heading.execute();
        while (heading.next()) {
            TTestList sheet = readHeading(heading);
            // The kind and form fields are set here, after readHeading has filled the rest.
            sheet.DisciplineType = heading.value(QStringLiteral("DISCIPLINETYPE")).toString();
            sheet.DisciplineTypeName
                    = heading.value(QStringLiteral("DISCIPLINETYPENAME")).toString();
            sheet.FormReport = heading.value(QStringLiteral("FORMREPORT")).toString();
            sheet.FormReportName = heading.value(QStringLiteral("FORMREPORTNAME")).toString();
            // Headings are keyed by line number. A requested line the query doesn't return has no
            // entry, and it fails only when its first student is added.
            headings.insert(heading.value(QStringLiteral("NUMORDER")).toInt(), sheet);
        }
    }

    // Only the two selection choices pass the host's selection to the procedure; every other
    // choice passes null.
    const bool selection
            = Choice == TTestListSet::ForSelected || Choice == TTestListSet::ForSelectedByGroups;
    QString sql = StudentsSql;
    // The procedure is chosen by Choice's enum value plus one, so value 0 runs
    // SP_GETSTUDENTSFORTESTLIST_1 and value 3 runs SP_GETSTUDENTSFORTESTLIST_4.
    sql.replace(QStringLiteral("@ForIndex"),
                QStringLiteral("SP_GETSTUDENTSFORTESTLIST_%1").arg(int(Choice) + 1));
    fb::Query students(tran, sql);
    students.setParam("STUDENTID", studentId);
    students.setParam("PLANID", planId);
    students.setParam("ISRETAKE", Retake ? 1 : 0);
    students.setParam("SELECTEDSTUDENTS", selection ? QVariant(selectedStudents) : QVariant());
    // The one query is re-executed per line with only NUMORDER changed, so students arrive line by
    // line in the order of numOrders.
    prepare(students, [&] {
        for (int numOrder : numOrders) {
            // Each line opens a new discipline in m_sheets before its students are added.
            m_sheets.BeginDiscipline();
            students.setParam("NUMORDER", numOrder);
            students.execute();
            while (students.next()) {
                TStudent student;
                student.StudentId = students.value(0).toLongLong();
                student.Fio = students.value(1).toString();
                student.NumOrder = students.value(3).toInt();
                // A student with no line number from the procedure can't be checked. Whether he
                // starts checked comes from CHECKED.
                student.CanCheck = student.NumOrder != 0;
                student.Checked = students.value(4).toInt();
                // Students are grouped by the group number from column 2. The callback fills a
                // sheet it is given with this line's heading.
                m_sheets.Add(students.value(2).toString(), student, [&](TTestList &sheet) {
                    const auto found = headings.constFind(numOrder);
                    // A missing heading raises, which ends the preparation.
                    if (found == headings.constEnd())
                        throw LxError(LxTr("Не найдена дисциплина."));
                    takeHeading(sheet, *found);
                });
            }
        }
    });
}

QStringList TTestListCreate::createSheets(fb::Transaction &tran,
                                          const std::function<void(int)> &progress)
{
    QStringList ids;
    fb::Query header(tran,
                     QStringLiteral("select TESTLISTID from SP_TESTLIST_I(?TESTLISTNUM, "
                                    "?TESTDATE, ?ISRETAKE, ?DEPARTMENTID, ?GROUPNUM, "
                                    "?SEMESTER, ?EDUYEAR, ?DISCIPLINEID, ?DISCIPLINETYPE, "
                                    "?FORMREPORT)"));
    fb::Query bind(tran,
                   QStringLiteral("execute procedure SP_SETSTUDENTTESTLIST(?STUDENTID, "
                                  "?PLANID, ?NUMORDER, ?TESTLISTID, ?ADDRETAKE)"));
    // position counts every sheet, empty ones included, so the last progress value equals the
    // number of sheets.
    int position = 0;
    for (const TTestList &sheet : m_sheets.Sheets) {
        // A sheet with no students gets no header and no id, but is still journalled and counted.
        if (!sheet.Students.isEmpty()) {
            header.setParam("TESTLISTNUM", sheet.TestListNum);
            header.setParam("TESTDATE", sheet.TestDate);
            header.setParam("ISRETAKE", Retake ? 1 : 0);
            header.setParam("DEPARTMENTID", sheet.DepartmentId);
            header.setParam("GROUPNUM", sheet.GroupNum);
            header.setParam("SEMESTER", sheet.Semester);
            header.setParam("EDUYEAR", sheet.EduYear);
            header.setParam("DISCIPLINEID", sheet.DisciplineId);
            header.setParam("DISCIPLINETYPE", sheet.DisciplineType);
            header.setParam("FORMREPORT", sheet.FormReport);
            header.execute();
            // If SP_TESTLIST_I returns no row, this raises and stops the run. Earlier sheets of
            // the run are already written in the transaction.
            if (!header.next())
                throw LxError(LxTr("Ведомость не создана."));
            const QVariant testListId = header.value(0);
            header.close();
            ids << testListId.toString();
            for (const TStudent &student : sheet.Students) {
                // Only checked students with a line number are bound. The header is still created
                // when none of them qualify.
                if (!student.Checked || student.NumOrder == 0)
                    continue;
                bind.setParam("STUDENTID", student.StudentId);
                bind.setParam("PLANID", m_planId);
                bind.setParam("NUMORDER", student.NumOrder);
                bind.setParam("TESTLISTID", testListId);
                bind.setParam("ADDRETAKE", Retake ? 1 : 0);
                bind.execute();
            }
        }
        journalCreated(tran, sheet);
        if (progress)
            progress(++position);
    }
    // The ids follow the order of m_sheets.Sheets, with empty sheets skipped.
    return ids;
}
