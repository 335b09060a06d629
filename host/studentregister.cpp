/*
 * Keeps the student register's data set in one transaction. Open builds the select from the chosen
 * fields, sort order, filter, access, archive and date settings, opens it, and retries without the
 * order when the order fails. Reopen, Refresh, SortBy and the mode setters all go through Open
 * with the stored fields, and Refresh also finds the previous current student again. Row changes
 * go through changeRows, which journals each row and applies the change from the last row up. It
 * then commits or rolls back, retaining the transaction. Signals such as AboutToReopen, Reopened,
 * MarksCleared and Refreshed frame these steps, while m_reopensOnSameFields, m_refreshing and
 * m_changing are true only during them.
 */
#include "studentregister.h"

#include "plugincall.h"
#include "sortorder.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/counttransform.h>
#include <velmfb/database.h>
#include <velmfb/dataset.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfield.h>
#include <velmlib/lxfields.h>
#include <velmlib/velmutils.h>

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>

namespace {

const char kRegisterSet[] = "StudentList";
const char kKeyField[] = "STUDENTID";

} // namespace

TStudentRegister::TStudentRegister(fb::Database &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_moduleCaption(LxTr("Список"))
    , m_statusDate(QDate::currentDate())
{
    fb::TransactionOptions options; // read committed, record versions, no wait
    m_tran = new fb::Transaction(database, options, this);
    m_students = new fb::DataSet(*m_tran, this);
    m_students->setObjectName(QStringLiteral("qrStudents"));
    m_students->setDeleteSql(
            QStringLiteral("delete from STUDENTS where STUDENTID = ?OLD_STUDENTID"));
    // The archive update takes ARCH and StudentID as named parameters, both set during
    // MoveRowsToArchive.
    m_qrArch = std::make_unique<fb::Query>(*m_tran,
                                           QStringLiteral("update STUDENTS set ARCHIVE = ?ARCH "
                                                          "where STUDENTID = ?StudentID"));
    // Default error display; ShowError can be replaced, and Open checks it for emptiness before
    // calling it.
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
}

TStudentRegister::~TStudentRegister() = default;

QString TStudentRegister::UserMessage(const std::exception &error)
{
    // Database errors show the engine's own text; any other exception goes through ErrorMessage.
    if (const auto *dbError = dynamic_cast<const fb::Error *>(&error))
        return dbError->engineMessage();
    return ErrorMessage(error);
}

QString TStudentRegister::select(const QString &sql) const
{
    // Access, ARCH and Filter are macros that Open sets, or resets to their defaults, before each
    // open.
    return sql + QStringLiteral("\r\n@Access%  WHERE (S.ARCHIVE = @@ARCH%0@) and (@@Filter%1=1@)");
}

void TStudentRegister::Open(const QString &fields, bool rebuild, bool keepOrder)
{
    if (m_students->isOpen()) {
        // True only while AboutToReopen is delivered, so handlers can tell a reopen on the same
        // fields from one that changes the columns.
        m_reopensOnSameFields = !rebuild && fields == m_fields;
        emit AboutToReopen();
        m_reopensOnSameFields = false;
        m_students->close();
    }
    // The previous count no longer applies to the new select; CountRecords sets it again.
    m_countResult = -1;
    if (!keepOrder)
        m_order.clear();
    m_fields = fields;

    const QString sql = FieldsRep().GenerateSQL(
            fields, QLatin1String(kRegisterSet), true, m_maxRecords, !m_lastData);
    const QString withoutOrder = select(sql);
    // Refreshing one row selects the same fields, restricted to that row's key.
    m_students->setRefreshSql(sql + QStringLiteral("\r\nwhere S.STUDENTID = ?STUDENTID"));
    // The order reaches the select only as names of the list's fields with their directions.
    QStringList orderFields{QLatin1String(kKeyField)};
    for (const QString &name : fields.split(u','))
        if (FieldsRep().FN(name.trimmed()))
            orderFields << name.trimmed();
    // STUDENTID plus each listed field that FieldsRep knows may appear in the order; a stored
    // order naming anything else is logged and dropped.
    if (const auto order = TSortOrder::Parse(m_order, orderFields)) {
        m_order = order->Text();
    } else {
        Log(QStringLiteral("The register's sort order \"%1\" is not a list of its fields; "
                           "the default order is used")
                    .arg(m_order),
            elWarning);
        m_order.clear();
    }
    // Without an order the students come by name, as a register is read.
    if (m_order.isEmpty() && orderFields.contains(QLatin1String("FIO"), Qt::CaseInsensitive))
        m_order = QStringLiteral("FIO");
    // The same text is not set again: the statements of its filters stay prepared.
    const QString text = m_order.isEmpty()
                                 ? withoutOrder
                                 : withoutOrder + QStringLiteral("\r\norder by ") + orderBy();
    if (text != m_students->selectSql())
        m_students->setSelectSql(text);
    // Personal mode and the SYSDBA user see every student; other users are joined to VW_USERACCESS
    // through each row's OWNER.
    if (DM->Personal() || DM->UserName().compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0)
        m_students->setMacroToDefault(QStringLiteral("Access"));
    else
        m_students->setMacro(QStringLiteral("Access"),
                             QStringLiteral("inner join VW_USERACCESS VWUA on "
                                            "(VWUA.UGNAME = S.OWNER) "));
    m_students->setMacroToDefault(QStringLiteral("Filter"));
    try {
        m_filterSql = filterSql(fields);
    } catch (const std::exception &error) {
        // Checked where it was typed or loaded: a value that still fails opens the register
        // without the filter rather than not at all.
        Log(ErrorMessage(error), elAppException);
        m_filterSql = {};
    }
    if (!m_filterSql.where.isEmpty()) {
        m_students->setMacro(QStringLiteral("Filter"), m_filterSql.where);
        for (auto it = m_filterSql.params.cbegin(); it != m_filterSql.params.cend(); ++it)
            m_students->setParam(it.key(), it.value());
    }
    if (m_archive)
        m_students->setMacro(QStringLiteral("ARCH"), QStringLiteral("1"));
    else
        m_students->setMacroToDefault(QStringLiteral("ARCH"));
    // The status date is bound only where the generated select asks for CurDate.
    if (m_students->hasParam(QStringLiteral("CurDate")))
        m_students->setParam(QStringLiteral("CurDate"), m_statusDate);

    m_tran->ensureStarted();
    Log(m_students->expandedSelectSql(), elInfo);
    try {
        m_students->open();
    } catch (const std::exception &error) {
        // With no order there is nothing to drop, so the error goes to the caller.
        if (m_order.isEmpty())
            throw;
        // A stored order may name a field that is no longer selected: drop it and go on.
        Log(ErrorMessage(error), elAppException);
        if (ShowError)
            ShowError(UserMessage(error));
        m_order.clear();
        // The filter macros and parameters set above stay; only the order is removed, and a second
        // failure propagates.
        m_students->setSelectSql(withoutOrder);
        m_students->open();
    }
    emit Reopened(rebuild);
}

QString TStudentRegister::orderBy() const
{
    // A field with a history sorts by its current column, which the engine reads from an index:
    // the first screen then needs the values at the date of its own rows only, not of every
    // student before the first row comes. The values shown are still those at the date.
    // Names sort as the language orders them (the database's own order puts Ё before А and
    // capitals before small letters); IX_STUDENTS_FIO_RU and _UA keep FIO's order indexed.
    static const QStringList names{QStringLiteral("FIO"),
                                   QStringLiteral("LASTNAME"),
                                   QStringLiteral("FIRSTNAME"),
                                   QStringLiteral("MIDDLENAME")};
    // The Ukrainian interface language selects WIN1251_UA; every other language uses PXW_CYRL.
    const QString collate = LxLanguage() == QLatin1String("uk")
                                    ? QStringLiteral(" COLLATE WIN1251_UA")
                                    : QStringLiteral(" COLLATE PXW_CYRL");
    QStringList items;
    const TSortOrder order
            = TSortOrder::Parse(m_order, m_fields.split(u',')).value_or(TSortOrder());
    // Only an alias of the form S.<identifier> replaces the field name, so nothing else from the
    // field definitions is pasted into the order by.
    static const QRegularExpression column(QStringLiteral("^S\\.[A-Za-z_][A-Za-z0-9_$]*$"));
    for (const TSortOrder::Item &item : order.Items()) {
        QString key = item.field;
        const TLxField *field = FieldsRep().FN(item.field);
        if (!m_lastData && field && field->GetIsHistory()) {
            const QString current = FieldsRep().GetAliasForField(item.field, false);
            if (column.match(current).hasMatch())
                key = current;
        }
        if (names.contains(item.field, Qt::CaseInsensitive))
            key += collate;
        // Example: a descending FIO item under Ukrainian gives "FIO COLLATE WIN1251_UA DESC".
        items << (item.descending ? key + QStringLiteral(" DESC") : key);
    }
    // When m_order does not parse against m_fields, its text is used unchanged.
    return items.isEmpty() ? m_order : items.join(QStringLiteral(", "));
}

TRegisterFilter::Sql TStudentRegister::filterSql(const QString &fields) const
{
    if (!m_filter.Filtered())
        return {};
    QStringList names;
    for (const QString &name : fields.split(u',', Qt::SkipEmptyParts))
        names << name.trimmed();
    // Names are trimmed and empty ones skipped; the history flag matches the one Open passes to
    // GenerateSQL.
    return m_filter.BuildSql(names, !m_lastData);
}

bool TStudentRegister::ApplyFilter()
{
    const TRegisterFilter::Sql next = filterSql(m_fields);
    // Returns false, without reopening, when the register is closed or the filter's SQL and
    // parameters are unchanged.
    if (!IsOpen() || next == m_filterSql)
        return false;
    // Not Refresh: finding the current student again could read every row of a filter that
    // no longer holds him.
    Reopen();
    return true;
}

bool TStudentRegister::HasCondition(const QString &field, bool anyCondition) const
{
    return IsOpen() && m_filter.HasCondition(field, anyCondition);
}

void TStudentRegister::Reopen()
{
    Open(m_fields, false, true);
}

void TStudentRegister::Refresh()
{
    // The key is read before the reopen, which loses the current row.
    const QVariant current = m_students->isOpen() && m_students->currentRow() >= 0
                                     ? m_students->fieldValue(QLatin1String(kKeyField))
                                     : QVariant();
    {
        // The reopening is not announced as a close and an open of the register.
        m_refreshing = true;
        // The guard clears m_refreshing even when Reopen throws.
        const auto done = qScopeGuard([this] { m_refreshing = false; });
        Reopen();
        emit MarksCleared();
    }
    if (!current.isNull())
        Locate(current);
    emit Refreshed();
}

void TStudentRegister::RefreshFull()
{
    // Marks are cleared before the reopen, and the previous student is not sought again.
    emit MarksCleared();
    Reopen();
}

void TStudentRegister::RefreshCurrentRow()
{
    if (m_students->isOpen() && m_students->currentRow() >= 0)
        m_students->refreshCurrent();
}

bool TStudentRegister::Locate(const QVariant &studentId)
{
    return m_students->isOpen() && m_students->locate(QLatin1String(kKeyField), studentId);
}

bool TStudentRegister::IsOpen() const
{
    return m_students->isOpen();
}

bool TStudentRegister::IsEmpty() const
{
    return !m_students->isOpen() || m_students->isEmpty();
}

QStringList TStudentRegister::OpenFields() const
{
    QStringList fields;
    if (m_students->isOpen())
        for (int index = 0; index < m_students->fieldCount(); ++index)
            fields << m_students->fieldName(index);
    return fields;
}

void TStudentRegister::SortBy(const QString &field, bool add)
{
    // Parsed against the open data set's fields; an order that fails to parse starts empty before
    // the clicked field is applied.
    TSortOrder order = TSortOrder::Parse(m_order, OpenFields()).value_or(TSortOrder());
    order.SortBy(field, add);
    m_order = order.Text();
    Refresh();
}

void TStudentRegister::CountRecords()
{
    if (!m_students->isOpen())
        return;
    QVariantHash params;
    params.insert(QStringLiteral("CurDate"), m_statusDate);
    params.insert(m_filterSql.params);
    // Same expanded select as the grid, with CurDate plus the filter's parameters, which replace a
    // same-named CurDate.
    m_countResult = fb::CountTransform::count(*m_tran, m_students->expandedSelectSql(), params);
}

void TStudentRegister::SetStatusDate(const QDate &date)
{
    if (date == m_statusDate)
        return;
    m_statusDate = date;
    // Emitted before the reopen, and also when the register is closed and nothing is reopened.
    emit ModeChanged();
    if (IsOpen())
        Reopen();
}

void TStudentRegister::SetLastData(bool lastData)
{
    if (lastData == m_lastData)
        return;
    m_lastData = lastData;
    emit ModeChanged();
    if (IsOpen())
        Reopen();
}

void TStudentRegister::SetArchive(bool archive)
{
    if (archive == m_archive)
        return;
    m_archive = archive;
    emit ModeChanged();
    if (IsOpen())
        Reopen();
}

QDate TStudentRegister::CurrentDate() const
{
    // With last data, today counts regardless of the chosen status date.
    return m_lastData ? QDate::currentDate() : m_statusDate;
}

QList<int> TStudentRegister::SelectedRows() const
{
    // A selection object, when set, decides. Otherwise the current row alone counts, and none
    // counts on an empty register.
    if (m_selection)
        return m_selection->SelectedRows();
    if (IsEmpty() || m_students->currentRow() < 0)
        return {};
    return {m_students->currentRow()};
}

int TStudentRegister::SelectedCount() const
{
    return m_selection ? m_selection->SelectedCount() : int(SelectedRows().size());
}

QString TStudentRegister::SelectionQuestion(const QString &question, const QList<int> &rows) const
{
    if (rows.isEmpty())
        return {};
    const int fio = m_students->fieldIndex(QStringLiteral("FIO"));
    // Example: one selected row with an FIO column names that student; three rows give the count
    // 3.
    if (rows.size() == 1 && fio >= 0)
        return question + QStringLiteral("\r\n\r\n")
               + LxTr("Студент: %1").arg(m_students->value(rows.first(), fio).toString());
    return question + QStringLiteral("\r\n\r\n") + LxTr("Выделено студентов: %1").arg(rows.size());
}

void TStudentRegister::changeRows(const QList<int> &rows,
                                  const QString &journalText,
                                  const QString &action,
                                  const std::function<void()> &change)
{
    QList<int> descending = rows;
    std::sort(descending.begin(), descending.end(), std::greater<int>());
    // An empty list returns before any journal entry or transaction start.
    if (descending.isEmpty())
        return;
    m_changing = true;
    const auto done = qScopeGuard([this] { m_changing = false; });
    try {
        m_tran->ensureStarted();
        // One parent journal entry covers the run; each row's entry below links to it through the
        // returned id.
        const qint64 parent
                = DM->Journal(journalText, m_moduleCaption, action, m_tran->handle(), 0);
        // From the last row up, so deleting a row leaves the positions still to visit alone.
        for (int row : std::as_const(descending)) {
            m_students->setCurrentRow(row);
            DM->Journal(m_students->fieldValue(QStringLiteral("FIO")).toString(),
                        QVariant(),
                        action,
                        m_tran->handle(),
                        parent);
            change();
        }
        emit MarksCleared();
        // commitRetaining keeps the transaction open, so the data set stays usable afterwards.
        m_tran->commitRetaining();
    } catch (...) {
        // Nothing of a failed run stays behind for a later commit to pick up.
        m_tran->rollbackRetaining();
        emit MarksCleared();
        // Cleared before Refresh so the refresh does not run as part of the change; the guard
        // alone would clear it only while unwinding.
        m_changing = false;
        Refresh();
        throw;
    }
}

void TStudentRegister::DeleteRows(const QList<int> &rows)
{
    // Checked here, where the students go, not only where the menu item is enabled.
    RequireRight(QStringLiteral("actStudentListDeleteSelected"));
    changeRows(rows, LxTr("Удаление студентов"), QStringLiteral("-"), [this] {
        m_students->deleteCurrent();
    });
}

void TStudentRegister::MoveRowsToArchive(const QList<int> &rows, bool toArchive)
{
    if (rows.isEmpty())
        return;
    RequireRight(toArchive ? QStringLiteral("actStudentListToArch")
                           : QStringLiteral("actStudentListFromArch"));
    // ARCH is the same for every row, so it is set once; the lambda sets only each row's key.
    m_qrArch->setParam(QStringLiteral("ARCH"), toArchive ? 1 : 0);
    changeRows(rows,
               toArchive ? LxTr("Перемещение выделенных студентов в архив")
                         : LxTr("Перемещение выделенных студентов из архива"),
               QStringLiteral("*"),
               [this] {
                   m_qrArch->setParam(
                           QStringLiteral("StudentID"),
                           m_students->fieldValue(QLatin1String(kKeyField)).toLongLong());
                   m_qrArch->execute();
               });
    // A full refresh follows because moved students leave the current archive or main view.
    RefreshFull();
}
