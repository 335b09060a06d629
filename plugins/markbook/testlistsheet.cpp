/*
 * Shows one created exam sheet and edits its marks. The base class reads the header through
 * headerSelect. readGuides loads the mark types, and readRows loads the sheet's student mark rows
 * ordered by name. Mark lookups find the type by id, and whether a mark is offered is decided by
 * TMarkBookTrad for the row's mark system and the sheet's report form. Editing steps call
 * requireEdit first, write to STUDENTMARK in the sheet's transaction, update the in-memory rows
 * and then call written.
 */
#include "testlistsheet.h"

#include "markbooktrad.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDate>

namespace {

const QString HeaderSql = QStringLiteral(
        "select STT.TESTLISTID, STT.TESTDATE, STT.TESTLISTNUM, GD.DISCIPLINE, "
        "GDT.DISCIPLINETYPENAME, GDP.DEPARTMENT, GEY.EDUYEARSTR, STT.SEMESTER, STT.FORMREPORT, "
        "GFR.FORMREPORTNAME, STT.GROUPNUM, STT.ISRETAKE "
        "from STUDENTTESTLIST STT "
        "left join GUIDE_DISCIPLINE GD on GD.DISCIPLINEID = STT.DISCIPLINEID "
        "left join GUIDE_DEPARTMENT GDP on GDP.DEPARTMENTID = STT.DEPARTMENTID "
        "left join GUIDE_EDUYEAR GEY on GEY.EDUYEAR = STT.EDUYEAR "
        "left join GUIDE_DISCIPLINETYPE GDT on GDT.DISCIPLINETYPE = STT.DISCIPLINETYPE "
        "left join GUIDE_FORMREPORT GFR on GFR.FORMREPORT = STT.FORMREPORT "
        "where STT.TESTLISTID = ?TESTLISTID");

const QString MarksSql = QStringLiteral(
        "select SM.STUDENTID, SM.PLANID, SM.NUMORDER, S.FIO, SP.MARKSYSTEM, SM.MARKID "
        "from STUDENTMARK SM "
        "inner join STUDENTS S on S.STUDENTID = SM.STUDENTID "
        "inner join STUDENTPLAN SP on SP.STUDENTID = SM.STUDENTID and SP.PLANID = SM.PLANID "
        "where SM.TESTLISTID = ?TESTLISTID order by S.FIO");

} // namespace

TTestListSheet::TTestListSheet(QObject *parent)
    : TTestListSheetBase(parent)
{}

TTestListSheet::~TTestListSheet() = default;

QString TTestListSheet::table() const
{
    return QStringLiteral("STUDENTTESTLIST");
}

QString TTestListSheet::headerSelect() const
{
    return HeaderSql;
}

QString TTestListSheet::reportFile() const
{
    // NOTR: the report's file name
    return QStringLiteral("Зачетно-экзаменационная ведомость.xrp");
}

void TTestListSheet::readGuides()
{
    // Mark types are kept in MARKID order, so OfferedMarks lists marks in that order.
    fb::Query types(Tran(),
                    QStringLiteral("select MARKID, MARKNAME, APPLYTO, MS5, MS12, FONTCOLOR from "
                                   "GUIDE_MARKTYPE order by MARKID"));
    types.execute();
    while (types.next())
        m_markTypes.append({types.value(0).toInt(),
                            types.value(1).toString(),
                            types.value(2).toString(),
                            types.value(3).toInt(),
                            types.value(4).toInt(),
                            types.value(5)});
}

void TTestListSheet::readRows()
{
    // The course is derived from the semester: semesters 1 and 2 give course 1, and semester 3
    // gives course 2, since (3+1)/2 is 2.
    m_header.insert(QStringLiteral("COURSE"),
                    (m_header.value(QStringLiteral("SEMESTER")).toInt() + 1) / 2);
    // Rows are reloaded from scratch each time, so repeated reads do not duplicate them.
    m_rows.clear();
    fb::Query marks(Tran(), MarksSql);
    marks.setParam("TESTLISTID", TestListId());
    marks.execute();
    while (marks.next()) {
        Row row;
        row.StudentId = marks.value(0).toLongLong();
        row.PlanId = marks.value(1).toInt();
        row.NumOrder = marks.value(2).toInt();
        row.Fio = marks.value(3).toString();
        row.MarkSystem = marks.value(4).toInt();
        row.MarkId = marks.value(5).toInt();
        m_rows.append(row);
    }
}

QString TTestListSheet::MarkName(int markId) const
{
    // An unknown mark id gives an empty name; MarkColor gives a null color in the same case.
    for (const MarkType &type : m_markTypes)
        if (type.id == markId)
            return type.name;
    return {};
}

QVariant TTestListSheet::MarkColor(int markId) const
{
    for (const MarkType &type : m_markTypes)
        if (type.id == markId)
            return type.color;
    return {};
}

bool TTestListSheet::MarkOffered(int row, int markId) const
{
    // Out-of-range rows and unknown mark ids are both reported as not offered, which lets SetMark
    // refuse them before indexing m_rows.
    if (row < 0 || row >= m_rows.size())
        return false;
    const QString form = m_header.value(QStringLiteral("FORMREPORT")).toString();
    for (const MarkType &type : m_markTypes)
        if (type.id == markId)
            return TMarkBookTrad::MarkOffered(
                    m_rows[row].MarkSystem, form, type.ms5, type.ms12, type.applyTo);
    return false;
}

QList<TTestListSheet::Mark> TTestListSheet::OfferedMarks(int row) const
{
    QList<Mark> offered;
    for (const MarkType &type : m_markTypes)
        if (MarkOffered(row, type.id))
            offered.append({type.id, type.name});
    return offered;
}

// The database is updated first, and the cached row changes only if that update returns without
// throwing.
void TTestListSheet::SetMark(int row, int markId)
{
    requireEdit();
    if (!MarkOffered(row, markId))
        throw LxError(LxTr("Эта оценка не подходит для строки"));
    Row &line = m_rows[row];
    fb::Query::run(Tran(),
                   QStringLiteral("update STUDENTMARK set MARKID = ?MARKID where STUDENTID = ?S "
                                  "and PLANID = ?P and NUMORDER = ?N"),
                   {{QStringLiteral("MARKID"), markId},
                    {QStringLiteral("S"), line.StudentId},
                    {QStringLiteral("P"), line.PlanId},
                    {QStringLiteral("N"), line.NumOrder}});
    line.MarkId = markId;
    written();
}

// Rows where the mark does not fit are counted and skipped rather than raising, so one unsuitable
// row does not stop the fill. The return value is the number skipped.
int TTestListSheet::FillMarks(int markId, const QList<int> &rows)
{
    requireEdit();
    int skipped = 0;
    for (int row : rows) {
        if (MarkOffered(row, markId))
            SetMark(row, markId);
        else
            ++skipped;
    }
    return skipped;
}

void TTestListSheet::removeRow(int row, bool deleteLine)
{
    // The row is copied because it is removed from m_rows at the end.
    const Row line = m_rows.at(row);
    const QVariantHash key{{QStringLiteral("OLD_STUDENTID"), line.StudentId},
                           {QStringLiteral("OLD_PLANID"), line.PlanId},
                           {QStringLiteral("OLD_NUMORDER"), line.NumOrder}};
    // The mark row is always detached from the sheet. It is deleted through STUDENTMARK_D only
    // when deleteLine is set, and only after it has been detached.
    fb::Query::run(Tran(),
                   QStringLiteral("UPDATE STUDENTMARK SET TESTLISTID = null WHERE STUDENTID = "
                                  "?OLD_STUDENTID and PLANID = ?OLD_PLANID and NUMORDER = "
                                  "?OLD_NUMORDER"),
                   key);
    if (deleteLine)
        fb::Query::run(Tran(),
                       QStringLiteral("execute procedure STUDENTMARK_D(?OLD_STUDENTID, "
                                      "?OLD_PLANID, ?OLD_NUMORDER)"),
                       key);
    m_rows.removeAt(row);
}

void TTestListSheet::RemoveStudent(int row, bool deleteRetake)
{
    requireEdit();
    // An out-of-range row is ignored without error and without calling written.
    if (row < 0 || row >= m_rows.size())
        return;
    // A mark row is deleted only on a retake sheet; on an ordinary sheet, the student is only
    // taken off the sheet.
    removeRow(row, deleteRetake && IsRetake());
    written();
}

void TTestListSheet::DeleteSheet(bool deleteRetakes)
{
    deleteSheet([this, deleteRetakes] {
        if (deleteRetakes && IsRetake())
            while (!m_rows.isEmpty())
                removeRow(0, true);
    });
}
