/*
 * Keeps the protocols window's list of ranking protocols in the window's own transaction, together
 * with the guide choices for its column filters and the commands that act on the current row. The
 * constructor reads three guides and then opens and fully fetches the list. Filters install a row
 * predicate on that dataset and emit Reset. Delete and Refresh commit their work and then tell the
 * grade book through TellMarkBook, which only logs a warning if the plugin fails.
 */
#include "protocols.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>
#include <velmlib/velmutils.h>
#include <velmplugin/printreport.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmpluginitem.h>
#include <velmtypelib/ivelmplugins.h>
#include <velmtypelib/lxparams.h>

namespace {

// The list as the protocols window reads it; a preliminary protocol lives only while its
// master prints it and is not listed.
const QString ListSql = QStringLiteral(
        "select RP.PROTOCOLID, RP.PARENTPROTOCOLID, GEY.EDUYEARSTR, RP.SEMESTER, RP.PROTOCOLNUM, "
        "RP.PROTOCOLDATE, GD.DISCIPLINE, GSP.CODE, GSP.SPECIALITY, GDP.DEPARTMENT, "
        "BEGINSTUDYPLANID, ( select first 1 1 from RANKING_PROTOCOLS RP1 where "
        "RP1.PARENTPROTOCOLID = RP.PROTOCOLID ) as CHILDSEXISTS, RP.SPECIALITYID, "
        "RP.DEPARTMENTID, RP.DISCIPLINEID, RP.CREATEDATE from RANKING_PROTOCOLS RP inner join "
        "GUIDE_EDUYEAR GEY on (GEY.EDUYEAR = RP.EDUYEAR) inner join GUIDE_SPECIALITY GSP on "
        "(GSP.SPECIALITYID = RP.SPECIALITYID) inner join GUIDE_DISCIPLINE GD on "
        "(GD.DISCIPLINEID = RP.DISCIPLINEID) left join GUIDE_DEPARTMENT GDP on "
        "(GDP.DEPARTMENTID = RP.DEPARTMENTID) where RP.ISPRELIMINARY = 0 order by RP.EDUYEAR, "
        "RP.SEMESTER, GSP.SPECIALITY, GDP.DEPARTMENT, RP.PARENTPROTOCOLID nulls first");

// Runs the query and takes column 0 as the id and column 1 as the name, in query order. A query
// with no rows gives an empty list.
QList<TProtocols::Choice> readChoices(fb::Transaction &tran, const QString &sql)
{
    QList<TProtocols::Choice> result;
    fb::Query query(tran, sql);
    query.execute();
    while (query.next())
        result << TProtocols::Choice{query.value(0), query.value(1).toString()};
    return result;
}

// Without a DM object every action counts as allowed. Otherwise the right is looked up by its
// action name.
bool hasRight(const char *action)
{
    return !DM || DM->HasRight(QString::fromLatin1(action));
}

} // namespace

TProtocols::TProtocols(IVelmApplication *application, QObject *parent)
    : QObject(parent)
    , m_application(application)
    , m_tran(WindowTransaction())
{
    m_specialities = readChoices(*m_tran,
                                 QStringLiteral("select SPECIALITYID, SPECIALITY from "
                                                "GUIDE_SPECIALITY where USE = 1 order by "
                                                "SPECIALITY"));
    m_departments = readChoices(*m_tran,
                                QStringLiteral("select DEPARTMENTID, DEPARTMENT from "
                                               "GUIDE_DEPARTMENT where USE = 1 order by "
                                               "DEPARTMENT"));
    m_disciplines = readChoices(*m_tran,
                                QStringLiteral("select DISCIPLINEID, DISCIPLINE from "
                                               "GUIDE_DISCIPLINE where USE = 1 order by "
                                               "DISCIPLINE"));
    m_list = std::make_unique<fb::DataSet>(*m_tran);
    m_list->setSelectSql(ListSql);
    // Naming RANKING_PROTOCOLS with key PROTOCOLID is what lets deleteCurrent in Delete remove the
    // row from the table.
    m_list->setUpdateTable(QStringLiteral("RANKING_PROTOCOLS"), {QStringLiteral("PROTOCOLID")});
    m_list->open();
    // Every row is fetched so that Locate and the filter predicate work on the whole list.
    m_list->fetchAll();
}

TProtocols::~TProtocols() = default;

QString TProtocols::ModuleName()
{
    return LxTr("Список протоколов");
}

const QStringList &TProtocols::Columns()
{
    static const QStringList columns{QStringLiteral("EDUYEARSTR"),
                                     QStringLiteral("SEMESTER"),
                                     QStringLiteral("SPECIALITY"),
                                     QStringLiteral("DEPARTMENT"),
                                     QStringLiteral("DISCIPLINE"),
                                     QStringLiteral("PROTOCOLNUM"),
                                     QStringLiteral("PROTOCOLDATE")};
    return columns;
}

void TProtocols::SetFilter(const QString &column, const QVariant &id)
{
    // The column is compared in upper case, so "disciplineId" also works. An unknown column throws
    // before applyFilter, so the filter already in place stays.
    const QString name = column.toUpper();
    if (name == QLatin1String("SPECIALITYID"))
        m_speciality = id;
    else if (name == QLatin1String("DEPARTMENTID"))
        m_department = id;
    else if (name == QLatin1String("DISCIPLINEID"))
        m_discipline = id;
    else
        throw LxError(QStringLiteral("No filter on %1").arg(column));
    applyFilter();
}

QVariant TProtocols::Filter(const QString &column) const
{
    const QString name = column.toUpper();
    if (name == QLatin1String("SPECIALITYID"))
        return m_speciality;
    if (name == QLatin1String("DEPARTMENTID"))
        return m_department;
    if (name == QLatin1String("DISCIPLINEID"))
        return m_discipline;
    return {};
}

void TProtocols::applyFilter()
{
    // The members are copied into locals so the lambda captures their values, not this. A
    // predicate that is already installed keeps its own values when SetFilter changes a member
    // later.
    const QVariant speciality = m_speciality;
    const QVariant department = m_department;
    const QVariant discipline = m_discipline;
    // With all three filters null the predicate is removed and every row shows.
    if (speciality.isNull() && department.isNull() && discipline.isNull()) {
        m_list->setFilter({});
    } else {
        m_list->setFilter([=](const fb::DataSet::RowRef &row) {
            // A null filter accepts any row. Otherwise both sides are compared as 64-bit integers,
            // so a row whose DEPARTMENTID is null reads as 0 and matches only a wanted 0.
            const auto fits = [&row](const QVariant &wanted, const char *field) {
                return wanted.isNull()
                       || row.value(QString::fromLatin1(field)).toLongLong() == wanted.toLongLong();
            };
            return fits(speciality, "SPECIALITYID") && fits(department, "DEPARTMENTID")
                   && fits(discipline, "DISCIPLINEID");
        });
    }
    emit Reset();
}

bool TProtocols::Locate(const QVariant &protocolId)
{
    // A null id returns false without searching the list.
    return !protocolId.isNull() && m_list->locate(QStringLiteral("PROTOCOLID"), protocolId);
}

QVariant TProtocols::value(const QString &field) const
{
    // A closed list or no current row gives null, so each Can* check sees no current protocol.
    if (!m_list->isOpen() || m_list->currentRow() < 0)
        return {};
    return m_list->fieldValue(field);
}

QVariant TProtocols::CurrentID() const
{
    return value(QStringLiteral("PROTOCOLID"));
}

bool TProtocols::CanConfirm() const
{
    // Confirming needs a current row whose PROTOCOLNUM is still null, plus the right.
    return !CurrentID().isNull() && value(QStringLiteral("PROTOCOLNUM")).isNull()
           && hasRight("actProtocolsConfirm");
}

bool TProtocols::CanDelete() const
{
    return !CurrentID().isNull() && hasRight("actProtocolsDelete");
}

bool TProtocols::CanPrint() const
{
    return !CurrentID().isNull();
}

bool TProtocols::CanCreateRelative() const
{
    // CHILDSEXISTS is null when the subquery finds no protocol whose parent is this one. So a
    // relative protocol needs a numbered protocol with no dependent yet.
    return !CurrentID().isNull() && !value(QStringLiteral("PROTOCOLNUM")).isNull()
           && value(QStringLiteral("CHILDSEXISTS")).isNull()
           && hasRight("actProtocolsCreateRelative");
}

bool TProtocols::Delete()
{
    // The right is checked before the current row is even looked at.
    RequireRight(QStringLiteral("actProtocolsDelete"));
    if (CurrentID().isNull())
        return false;
    // If no Confirm callback is set, the deletion goes ahead without asking.
    if (Confirm && !Confirm(LxTr("Вы действительно хотите удалить текущий протокол?")))
        return false;
    // The journal text is built while the row to be deleted is still current.
    const QString what = LxTr("Удалён протокол ранжирования: %1, %2, семестр %3")
                                 .arg(value(QStringLiteral("DISCIPLINE")).toString(),
                                      value(QStringLiteral("EDUYEARSTR")).toString(),
                                      value(QStringLiteral("SEMESTER")).toString());
    m_tran->ensureStarted();
    {
        // The delete, the journal entry and commitRetaining run inside one savepoint. committed()
        // is reached only when all three return.
        fb::Savepoint savepoint(*m_tran, QStringLiteral("PROTOCOL_DELETE"));
        m_list->deleteCurrent();
        if (DM)
            DM->Journal(what, ModuleName(), QStringLiteral("-"), m_tran->handle(), 0);
        // commitRetaining keeps the window transaction open so the list stays usable.
        m_tran->commitRetaining();
        savepoint.committed();
    }
    // The grade book is told only after the deletion has been committed.
    TellMarkBook(m_application);
    emit Reset();
    return true;
}

void TProtocols::Print()
{
    const QVariant id = CurrentID();
    if (id.isNull())
        return;
    PrintReport(ReportFile(), {{QStringLiteral("PROTOCOLID"), id}}, m_application);
}

void TProtocols::Refresh()
{
    const QVariant current = CurrentID();
    // Pending work is committed before the dataset is closed and reopened.
    if (m_tran->isActive())
        m_tran->commit();
    m_list->close();
    m_list->open();
    m_list->fetchAll();
    // If the previous protocol is gone or filtered out, Locate fails and the current row stays
    // wherever open left it.
    if (!current.isNull())
        Locate(current);
    emit Reset();
}

void TProtocols::Changed()
{
    Refresh();
    TellMarkBook(m_application);
}

void TProtocols::TellMarkBook(IVelmApplication *application)
{
    // With no application or plugin list there is nothing to tell.
    if (!application || !application->Plugins())
        return;
    try {
        IVelmPluginItem *item = application->Plugins()->Item(QStringLiteral("MarkBook"));
        // A missing "MarkBook" item, or one that does not connect, is skipped silently.
        if (!item || !item->Connect())
            return;
        // The parameter set is owned here and freed when the try block ends, after Execute has
        // returned.
        const std::unique_ptr<ILxParams> params = CoLxParams::Create();
        params->SetValue(QStringLiteral("Action"), QStringLiteral("Update"));
        item->Execute(params.get());
    } catch (const std::exception &e) {
        // The grade book is not installed or refused: the protocols themselves are saved.
        Log(QStringLiteral("MarkBook Update: %1").arg(ErrorMessage(e)), elWarning);
    }
}
