#pragma once

#include "xrpinputs.h"
#include "xrpreport.h"

#include <velmlib/tableexport.h>

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace fb {
class Database;
class Query;
class Transaction;
} // namespace fb

// The rows of one source, read whole.
struct TXrpRows
{
    QStringList fields; // upper case
    QList<TExportType> types;
    QList<int> decimals; // digits after the point of scaled numbers, else -1
    std::vector<QVariantList> rows;

    int FieldIndex(const QString &name) const { return fields.indexOf(name.toUpper()); }
};

// The data of one run of a report: its queries on the shared connection in a read-only
// transaction of its own (rolled back at the end, so a report never writes), its data packets
// read from their files. Id lists go to SELECTEDIDS inside that transaction (a temporary
// table whose rows only this transaction sees) and the query reads them as a sub-select, so
// keys are never pasted into SQL text and a list has no length limit.
class TXrpData
{
public:
    TXrpData(const TXrpReport &report, const TXrpValues &values, fb::Database &db);
    ~TXrpData();
    TXrpData(const TXrpData &) = delete;
    TXrpData &operator=(const TXrpData &) = delete;

    // Prepares every query and reads the packets' fields, then checks every field that the
    // bands, tables, texts and detail queries name. Runs no query. LxError naming the report
    // and the source.
    void Prepare();

    // The rows of a source; a detail source for one row of its master's rows. A source
    // without a master is read once.
    std::shared_ptr<const TXrpRows>
    Rows(const QString &source, const TXrpRows *master = nullptr, int masterRow = -1);
    // Fields of a source (after Prepare).
    QStringList Fields(const QString &source) const;
    // The value of the organisation parameter (PARAMETERS), null when there is none.
    QVariant Parameter(const QString &name);

    const TXrpValues &Values() const { return m_values; }

    // The query text as the engine gets it: each id-list place "in (:NAME)" turned into a
    // sub-select of SELECTEDIDS.
    static QString EngineSql(const TXrpSource &source);

private:
    struct Prepared;
    [[noreturn]] void fail(const TXrpSource &source, const QString &message) const;
    void loadList(const QString &name);
    TXrpRows readPacket(const TXrpSource &source, bool fieldsOnly);
    void checkItems(const std::vector<TXrpItem> &items, QStringList bands);
    void checkPlaces(const QString &text, const QStringList &bands, int line);

    const TXrpReport &m_report;
    TXrpValues m_values;
    fb::Database &m_db;
    std::unique_ptr<fb::Transaction> m_transaction;
    std::vector<std::unique_ptr<Prepared>> m_prepared;
    QHash<QString, QStringList> m_fields;
    QHash<QString, std::shared_ptr<const TXrpRows>> m_cache;
    QHash<QString, QVariant> m_parameters;
    QString m_loadedList;
};
