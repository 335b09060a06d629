/*
 * Implements the module sheet, whose rows hold three numeric scores plus an optional named result
 * on the final control. The heading and rows are read into caches, and every edit is written at
 * once into the base's window transaction. SetText checks the row with RowRefusal and the column's
 * bound in Ranges. writeRow then updates STUDENT2TESTLIST and the cached row, and calls written()
 * so that Save or Cancel can follow. The check overrides compare the latest ranking protocol date
 * with the sheet's date to refuse heading edits, new dates and deletion.
 */
#include "testlistsheetb.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDate>

namespace {

// The latest protocol of the sheet's students is looked up student by student: the
// discipline's protocols may hold a whole course.
const QString HeaderSql = QStringLiteral(
        "select TL.TESTLISTID, TL.TESTLISTNUM, TL.TESTDATE, TL.DEPARTMENTID, GDP.DEPARTMENT, "
        "TL.GROUPNUM, TL.ISRETAKE, TL.SEMESTER, GEY.EDUYEARSTR, VI.DISCIPLINEID, GD.DISCIPLINE, "
        "VM.MODULETHEME, (select max(LP.CREATEDATE) from STUDENT2TESTLIST S2T inner join "
        "V_LASTPROTOCOL LP on LP.STUDENTID = S2T.STUDENTID where S2T.TESTLISTID = TL.TESTLISTID "
        "and LP.DISCIPLINEID = VI.DISCIPLINEID) as LASTPROTOCOLCREATEDATE "
        "from B_TESTLIST TL "
        "left join B_VARIANT_ITEMS VI on VI.VARIANTID = TL.VARIANTID "
        "left join B_VARIANT_MODULE VM on VM.VARIANTID = TL.VARIANTID "
        "left join GUIDE_DEPARTMENT GDP on GDP.DEPARTMENTID = TL.DEPARTMENTID "
        "left join GUIDE_EDUYEAR GEY on GEY.EDUYEAR = TL.EDUYEAR "
        "left join GUIDE_DISCIPLINE GD on GD.DISCIPLINEID = VI.DISCIPLINEID "
        "where TL.TESTLISTID = ?TESTLISTID");

// Each row gets its own student's protocol date for the heading's DISCIPLINEID, so the heading
// must already be in m_header when readRows binds it; Open reads the heading first.
const QString RowsSql = QStringLiteral(
        "select S2T.STUDENTID, S.FIO, S2T.CREDITS_CUR, S2T.CREDITS_IND, S2T.CREDITS_TEST, "
        "S2T.TESTRESULTID, (select LP.CREATEDATE from V_S2PROTOCOL_LASTCREATED LP where "
        "LP.STUDENTID = S2T.STUDENTID and LP.DISCIPLINEID = ?DISCIPLINEID) as PROTOCOLCREATEDATE "
        "from STUDENT2TESTLIST S2T "
        "inner join STUDENTS S on S.STUDENTID = S2T.STUDENTID "
        "where S2T.TESTLISTID = ?TESTLISTID order by S.FIO");

// Ranges is indexed by Column, so its entries must stay in the enum's order: SetText picks the
// bound with Ranges[column].
struct Range
{
    const char *field;
    const char *caption;
    int max;
};
// The columns' fields, captions and upper bounds; every score starts at 0.
const Range Ranges[] = {
        {"CREDITS_CUR", LxTrNoop("Текущ."), 120},
        {"CREDITS_IND", LxTrNoop("Индив."), 20},
        {"CREDITS_TEST", LxTrNoop("Итог"), 200},
};

// Returns a reference so SetText can assign in place; any column other than colCur and colInd,
// colTest included, lands on CreditsTest.
QVariant &cell(TTestListSheet_B::Row &row, TTestListSheet_B::Column column)
{
    switch (column) {
    case TTestListSheet_B::colCur:
        return row.CreditsCur;
    case TTestListSheet_B::colInd:
        return row.CreditsInd;
    default:
        return row.CreditsTest;
    }
}

} // namespace

TTestListSheet_B::TTestListSheet_B(QObject *parent)
    : TTestListSheetBase(parent)
{}

TTestListSheet_B::~TTestListSheet_B() = default;

QString TTestListSheet_B::HeaderSelect()
{
    return HeaderSql;
}

QString TTestListSheet_B::RowsSelect()
{
    return RowsSql;
}

QString TTestListSheet_B::table() const
{
    return QStringLiteral("B_TESTLIST");
}

QString TTestListSheet_B::reportFile() const
{
    // NOTR: the report's file name
    return QStringLiteral("Ведомость итогового модульного контроля.xrp");
}

void TTestListSheet_B::readGuides()
{
    // Result names come ordered by MARKID; ResultName and SetText search them in that order and
    // the first match wins.
    fb::Query names(Tran(),
                    QStringLiteral("SELECT MARKID, MARKNAME FROM GUIDE_MARKTYPE_B order by 1"));
    names.execute();
    while (names.next())
        m_results.append({names.value(0).toInt(), names.value(1).toString()});
}

void TTestListSheet_B::readRows()
{
    m_rows.clear();
    // The query is created once and reused on every Open; the parameters are bound again before
    // each execute.
    if (!m_rowsQuery)
        m_rowsQuery = std::make_unique<fb::Query>(Tran(), RowsSql);
    fb::Query &rows = *m_rowsQuery;
    rows.setParam("TESTLISTID", TestListId());
    // If the discipline is null, the comparison in the subquery matches nothing, so every
    // ProtocolCreateDate stays null and no row is locked by a protocol.
    rows.setParam("DISCIPLINEID", m_header.value(QStringLiteral("DISCIPLINEID")));
    rows.execute();
    while (rows.next()) {
        Row row;
        row.StudentId = rows.value(0).toLongLong();
        row.Fio = rows.value(1).toString();
        // Scores stay QVariant so a null score remains distinct from 0 in Text and Total.
        row.CreditsCur = rows.value(2);
        row.CreditsInd = rows.value(3);
        row.CreditsTest = rows.value(4);
        // A null TESTRESULTID reads as 0, which the class treats as no named result.
        row.TestResultId = rows.value(5).toInt();
        row.ProtocolCreateDate = rows.value(6);
        m_rows.append(row);
    }
    rows.close();
}

QString TTestListSheet_B::ResultName(int id) const
{
    for (const Result &result : m_results)
        if (result.Id == id)
            return result.Name;
    return {};
}

QString TTestListSheet_B::Text(int row, Column column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const Row &line = m_rows.at(row);
    // A named result takes the place of the final control's number in the grid.
    if (column == colTest && line.TestResultId != 0)
        return ResultName(line.TestResultId);
    const QVariant value = column == colCur   ? line.CreditsCur
                           : column == colInd ? line.CreditsInd
                                              : line.CreditsTest;
    // A null score shows as empty text, while a stored 0 shows as "0".
    return value.isNull() ? QString() : QString::number(value.toInt());
}

QVariant TTestListSheet_B::Total(int row) const
{
    const Row &line = m_rows.at(row);
    // Once any score is present, the null ones count as 0: current 40, individual null and final
    // 100 give 140. A named result leaves CreditsTest null, so only the other two are summed.
    if (line.CreditsCur.isNull() && line.CreditsInd.isNull() && line.CreditsTest.isNull())
        return {};
    return line.CreditsCur.toInt() + line.CreditsInd.toInt() + line.CreditsTest.toInt();
}

void TTestListSheet_B::checkHeading() const
{
    const QDate last = m_header.value(QStringLiteral("LASTPROTOCOLCREATEDATE")).toDate();
    const QDate date = m_header.value(QStringLiteral("TESTDATE")).toDate();
    const QDate stored = storedDate();
    // Refused only when a protocol exists and the sheet has a stored date. That holds if the
    // stored date is on or before the protocol, or if the current date has been cleared. With a
    // protocol of 12.06, a stored 10.06 is refused and a stored 15.06 passes.
    if (last.isValid() && stored.isValid() && (!date.isValid() || stored <= last))
        throw LxError(LxTr("Нельзя изменить параметры ведомости, т.к. результаты используются "
                           "в протоколе."));
}

void TTestListSheet_B::checkDate(const QDate &date) const
{
    const QDate last = m_header.value(QStringLiteral("LASTPROTOCOLCREATEDATE")).toDate();
    // The new date must be strictly after the latest protocol. With a protocol of 12.06, 12.06 is
    // refused and 13.06 accepted. Clearing the date is refused while any protocol exists.
    if (last.isValid() && (!date.isValid() || last >= date))
        throw LxError(FormatText(LxTr("Нельзя выбрать дату сдачи итогового контроля меньше даты "
                                      "создания последнего протокола ранжирования (%s)"),
                                 {DateText(last)}));
}

void TTestListSheet_B::checkDelete() const
{
    const QDate last = m_header.value(QStringLiteral("LASTPROTOCOLCREATEDATE")).toDate();
    const QDate date = m_header.value(QStringLiteral("TESTDATE")).toDate();
    // This check uses the current heading date, which may be an unsaved edit, and refuses only
    // when both dates are valid.
    if (last.isValid() && date.isValid() && last >= date)
        throw LxError(LxTr("Нельзя удалить ведомость, т.к. результаты используются в "
                           "протоколе."));
}

QString TTestListSheet_B::RowRefusal(int row) const
{
    // The guards run in order: right, then the sheet's date, then the student's protocol. A row
    // index out of range gets the same message as a missing right.
    if (!CanEdit() || row < 0 || row >= m_rows.size())
        return LxTr("Нет права на изменение ведомости.");
    const QDate date = m_header.value(QStringLiteral("TESTDATE")).toDate();
    if (!date.isValid())
        return LxTr("Сначала необходимо ввести дату сдачи итогового контроля.");
    const QDate protocol = m_rows.at(row).ProtocolCreateDate.toDate();
    // A protocol dated on or after the sheet's date locks the row. For a sheet of 10.06, a
    // protocol of 10.06 locks it and one of 09.06 does not.
    if (protocol.isValid() && date <= protocol)
        return FormatText(LxTr("Нельзя изменить результат, т.к. для данного студента существует "
                               "протокол ранжирования от %s."),
                          {DateText(protocol)});
    return {};
}

void TTestListSheet_B::writeRow(int row, const Row &values)
{
    // All four columns are written at once. When a named result is set, CREDITS_TEST is stored
    // null, and TESTRESULTID is null when the id is 0, so this code never stores both.
    fb::Query::run(Tran(),
                   QStringLiteral("UPDATE STUDENT2TESTLIST SET CREDITS_CUR = ?CREDITS_CUR, "
                                  "CREDITS_IND = ?CREDITS_IND, CREDITS_TEST = ?CREDITS_TEST, "
                                  "TESTRESULTID = ?TESTRESULTID WHERE STUDENTID = ?OLD_STUDENTID "
                                  "and TESTLISTID = ?OLD_TESTLISTID"),
                   {{QStringLiteral("CREDITS_CUR"), values.CreditsCur},
                    {QStringLiteral("CREDITS_IND"), values.CreditsInd},
                    {QStringLiteral("CREDITS_TEST"),
                     values.TestResultId ? QVariant() : values.CreditsTest},
                    {QStringLiteral("TESTRESULTID"),
                     values.TestResultId ? QVariant(values.TestResultId) : QVariant()},
                    {QStringLiteral("OLD_STUDENTID"), values.StudentId},
                    {QStringLiteral("OLD_TESTLISTID"), TestListId()}});
    // The cache changes only after the UPDATE returns; an exception from run leaves m_rows as it
    // was.
    m_rows[row] = values;
    if (values.TestResultId)
        m_rows[row].CreditsTest = QVariant();
    written();
}

void TTestListSheet_B::SetText(int row, Column column, const QString &text)
{
    requireEdit();
    const QString refusal = RowRefusal(row);
    if (!refusal.isEmpty())
        throw LxError(refusal);
    // The column is used directly as the index into Ranges.
    const Range &range = Ranges[column];
    Row values = m_rows.at(row);
    const QString typed = text.trimmed();
    if (column == colTest) {
        // Only the final control accepts a name, compared case-insensitively after trimming. The
        // names are tried before the number is parsed, so a result whose name is digits wins over
        // the number.
        for (const Result &result : m_results)
            if (result.Name.compare(typed, Qt::CaseInsensitive) == 0) {
                values.TestResultId = result.Id;
                values.CreditsTest = QVariant();
                writeRow(row, values);
                return;
            }
    }
    QVariant number;
    if (!typed.isEmpty()) {
        bool ok = false;
        // Fractions and letters fail toInt. In the individual column (bound 20), "25" passes the
        // parse but is refused by the range test, while "20" is accepted.
        const int value = typed.toInt(&ok);
        if (!ok)
            throw LxError(FormatText(LxTr("\"%s\" не является целым числом (поле \"%s\")."),
                                     {typed, LxTr(range.caption)}));
        if (value < 0 || value > range.max)
            throw LxError(FormatText(
                    LxTr("Значение поля \"%s\" должно быть от %s до %s."),
                    {LxTr(range.caption), QStringLiteral("0"), QString::number(range.max)}));
        number = value;
    }
    // Empty text leaves number null, which clears the score; on the final control it also drops
    // the named result.
    cell(values, column) = number;
    if (column == colTest)
        values.TestResultId = 0;
    writeRow(row, values);
}

int TTestListSheet_B::Fill(int fromRow, Column column, const QList<int> &rows)
{
    requireEdit();
    // The text is taken once from the source row, as shown: a named result copies as its name, and
    // an empty cell clears the targets.
    const QString text = Text(fromRow, column);
    int skipped = 0;
    for (int row : rows) {
        if (row == fromRow)
            continue;
        if (!RowRefusal(row).isEmpty()) {
            ++skipped;
            continue;
        }
        // An exception from SetText stops the loop with the earlier rows already written into the
        // transaction.
        SetText(row, column, text);
    }
    return skipped;
}

void TTestListSheet_B::RemoveStudent(int row)
{
    requireEdit();
    const QString refusal = RowRefusal(row);
    // An undated sheet is no obstacle to taking a student off it.
    if (!refusal.isEmpty() && m_header.value(QStringLiteral("TESTDATE")).toDate().isValid())
        throw LxError(refusal);
    // Row indexes out of range get this far only on an undated sheet, and are ignored without an
    // error.
    if (row < 0 || row >= m_rows.size())
        return;
    fb::Query::run(Tran(),
                   QStringLiteral("DELETE FROM STUDENT2TESTLIST WHERE STUDENTID = ?OLD_STUDENTID "
                                  "and TESTLISTID = ?OLD_TESTLISTID"),
                   {{QStringLiteral("OLD_STUDENTID"), m_rows.at(row).StudentId},
                    {QStringLiteral("OLD_TESTLISTID"), TestListId()}});
    // The cached row goes only after the DELETE succeeds; the rows after it shift down by one
    // index.
    m_rows.removeAt(row);
    written();
}

void TTestListSheet_B::DeleteSheet()
{
    // No callback is passed, so deleteSheet runs only its own checkDelete, DELETE, journal row and
    // commit.
    deleteSheet();
}
