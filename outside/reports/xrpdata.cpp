/*
 * Supplies a parsed report with its data. The constructor opens a read-only transaction whose end
 * action is rollback. Prepare must run first: it prepares each source's SQL, with an id-list
 * parameter rewritten into a select from SELECTEDIDS, records each source's field names, types and
 * decimals, and checks every table column, group and {place} in header, body and footer. Most
 * report faults are therefore found before any query executes. Rows then runs a source on demand,
 * binding inputs and, for a detail, fields of the master row; for a packet source it reads the
 * file. Only sources without a master are cached. Parameter reads values from the PARAMETERS table
 * once per name. Errors are thrown as LxError naming the report file and the source.
 */
#include "xrpdata.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmldatasource.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/sqltext.h>
#include <velmfb/transaction.h>

#include <QFileInfo>

// Per-source state built by Prepare. source points at an element of the report's sources.
struct TXrpData::Prepared
{
    const TXrpSource *source = nullptr;
    std::unique_ptr<fb::Query> query;
    // Copied as the starting value of every result Rows builds for this source.
    TXrpRows shape; // fields and types, no rows
};

namespace {

// Replaces the id-list parameter. Filtering on CURRENT_TRANSACTION limits it to the keys loadList
// inserted through this object's transaction.
const char kListSelect[] = "select SELID from SELECTEDIDS where TRANID = CURRENT_TRANSACTION";

// Places accepted without an input or a field.
bool isBuiltIn(const QString &name)
{
    return name == QLatin1String("PAGE") || name == QLatin1String("PAGES")
           || name == QLatin1String("DATE") || name == QLatin1String("TITLE");
}

} // namespace

TXrpData::TXrpData(const TXrpReport &report, const TXrpValues &values, fb::Database &db)
    : m_report(report)
    , m_values(values)
    , m_db(db)
{
    fb::TransactionOptions options;
    // Read-only, so a selected procedure that writes fails, as the tests require.
    options.readOnly = true;
    m_transaction = std::make_unique<fb::Transaction>(db, options);
    m_transaction->setEndAction(fb::EndAction::Rollback);
}

TXrpData::~TXrpData()
{
    // The prepared queries depend on the transaction, so they are destroyed before it is rolled
    // back.
    m_prepared.clear();
    if (m_transaction && m_transaction->isActive()) {
        try {
            // Errors are swallowed because a destructor must not throw.
            m_transaction->rollback();
        } catch (const std::exception &) {
            // The connection is gone; nothing was written.
        }
    }
}

// Always throws. Prepare relies on this, for example by going on to read the field list only after
// isSelect passes. The message carries the file's bare name, the source name and the source's
// line.
void TXrpData::fail(const TXrpSource &source, const QString &message) const
{
    throw LxError(LxTr("Отчёт \"%1\", источник %2 (строка %3): %4")
                          .arg(QFileInfo(m_report.fileName).fileName(), source.name)
                          .arg(source.line)
                          .arg(message));
}

// Without an id list the SQL is returned as is. Otherwise it is copied with every ":NAME" or
// "?NAME" that matches the list name (ignoring case) replaced, so "in ( :STUDENTIDS )" becomes "in
// ( select SELID from SELECTEDIDS where TRANID = CURRENT_TRANSACTION )".
QString TXrpData::EngineSql(const TXrpSource &source)
{
    if (source.idList.isEmpty())
        return source.sql;
    const QString &sql = source.sql;
    QString result;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype skipped = fb::SqlText::skipNonCode(sql, i);
        // Text that skipNonCode steps over is copied unchanged, so a matching name inside it is
        // not replaced.
        if (skipped != i) {
            result += QStringView(sql).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const QChar c = sql[i];
        // A marker counts only when an identifier starts right after it. A lone ":" or "?" is
        // copied as a single character further down.
        if ((c == u':' || c == u'?') && i + 1 < n && fb::SqlText::isIdentStart(sql[i + 1])) {
            qsizetype end = i + 1;
            while (end < n && fb::SqlText::isIdentChar(sql[end]))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            if (name.compare(source.idList, Qt::CaseInsensitive) == 0)
                result += QLatin1String(kListSelect);
            else
                result += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        result += c;
        ++i;
    }
    return result;
}

// Sources are handled in order, and a detail's parameters are checked against m_fields of its
// master. A master must therefore come before its details, or the check fails.
void TXrpData::Prepare()
{
    for (const TXrpSource &source : m_report.sources) {
        auto prepared = std::make_unique<Prepared>();
        prepared->source = &source;
        if (source.sql.isEmpty()) {
            // Packet source: only the field definitions are read, not the rows.
            prepared->shape = readPacket(source, true);
        } else {
            prepared->query = std::make_unique<fb::Query>(*m_transaction, EngineSql(source));
            try {
                prepared->query->prepare();
            } catch (const LxError &error) {
                // Only LxError is rewrapped; fail then throws with the source and line.
                fail(source, error.message());
            }
            if (!prepared->query->isSelect())
                fail(source, LxTr("запрос должен быть select"));
            TXrpRows &shape = prepared->shape;
            for (int i = 0; i < prepared->query->fieldCount(); ++i) {
                const fb::FieldInfo &field = prepared->query->field(i);
                shape.fields << field.name.toUpper();
                shape.types << ExportTypeOf(field);
                // Decimals come from the negative scale, so scale -2 gives 2; -1 marks a field
                // without a fixed scale.
                shape.decimals << (field.scale < 0 ? -field.scale : -1);
            }
            // A detail's parameters that are not inputs come from its master's row.
            for (const QString &param : source.params) {
                // Any parameter that is not an input must be a field of the master source, known
                // from the master's earlier Prepare.
                if (m_report.FindInput(param))
                    continue;
                if (!m_fields.value(source.master).contains(param))
                    fail(source,
                         LxTr("параметр :%1 не является ни входным параметром, ни полем "
                              "главного источника %2")
                                 .arg(param, source.master));
            }
        }
        // Recorded under the source name as parsed, for later sources and for the item checks
        // below.
        m_fields.insert(source.name, prepared->shape.fields);
        m_prepared.push_back(std::move(prepared));
    }
    // Top-level items start with no bands in scope.
    checkItems(m_report.header, {});
    checkItems(m_report.body, {});
    checkItems(m_report.footer, {});
}

QStringList TXrpData::Fields(const QString &source) const
{
    // The name is upper-cased before lookup, so it matches only if the source was stored in upper
    // case.
    return m_fields.value(source.toUpper());
}

// "SOURCE.FIELD" places must name a field of that source, and "PARAMETERS.x" is skipped because it
// is read at run time. A plain name must be built in, an input, or a field of an enclosing band's
// source. For example {NAME} passes inside <band source="G"> but fails at top level, where bands
// is empty.
void TXrpData::checkPlaces(const QString &text, const QStringList &bands, int line)
{
    for (const TXrpPlace &place : XrpPlaces(text)) {
        const qsizetype dot = place.name.indexOf(u'.');
        if (dot >= 0) {
            const QString source = place.name.left(dot);
            if (source == QLatin1String("PARAMETERS"))
                continue;
            if (!m_fields.value(source).contains(place.name.mid(dot + 1)))
                throw LxError(LxTr("Отчёт \"%1\", строка %2: у источника %3 нет поля %4")
                                      .arg(QFileInfo(m_report.fileName).fileName())
                                      .arg(line)
                                      .arg(source, place.name.mid(dot + 1)));
            continue;
        }
        if (isBuiltIn(place.name) || m_report.FindInput(place.name))
            continue;
        bool found = false;
        for (const QString &band : bands)
            found = found || m_fields.value(band).contains(place.name);
        if (!found)
            throw LxError(LxTr("Отчёт \"%1\", строка %2: {%3} не является ни входным "
                               "параметром, ни полем источников %4")
                                  .arg(QFileInfo(m_report.fileName).fileName())
                                  .arg(line)
                                  .arg(place.name, bands.join(QStringLiteral(", "))));
    }
}

// bands is taken by value, so a source added for a nested band does not reach that band's
// siblings.
void TXrpData::checkItems(const std::vector<TXrpItem> &items, QStringList bands)
{
    for (const TXrpItem &item : items) {
        switch (item.kind) {
        case TXrpItem::Text:
            checkPlaces(item.text, bands, item.line);
            break;
        case TXrpItem::Table: {
            // Columns and the group field must be fields of the table's own source.
            const QStringList fields = m_fields.value(item.source);
            auto check = [&](const QString &field) {
                if (!fields.contains(field))
                    throw LxError(LxTr("Отчёт \"%1\", строка %2: у источника %3 нет поля %4")
                                          .arg(QFileInfo(m_report.fileName).fileName())
                                          .arg(item.line)
                                          .arg(item.source, field));
            };
            for (const TXrpColumn &column : item.columns)
                check(column.field);
            if (!item.group.isEmpty())
                check(item.group);
            checkPlaces(item.caption, bands, item.line);
            checkPlaces(item.sheet, bands, item.line);
            // Only the group text may also use the table's own fields; caption and sheet name see
            // only enclosing bands.
            checkPlaces(item.groupText, bands + QStringList{item.source}, item.line);
            break;
        }
        case TXrpItem::Band:
            checkItems(item.items, bands + QStringList{item.source});
            break;
        // Other item kinds contain nothing to check.
        default:
            break;
        }
    }
}

TXrpRows TXrpData::readPacket(const TXrpSource &source, bool fieldsOnly)
{
    // The path is the bound value of the input the source names. With an empty value, fail throws
    // before the file is opened.
    const QString file = m_values.scalars.value(source.fileInput).toString();
    if (file.isEmpty())
        fail(source, LxTr("не задан файл пакета данных (%1)").arg(source.fileInput));
    TXMLDataSource reader(file);
    TXrpRows rows;
    QList<const TXMLFieldDef *> defs;
    // Thrown from the field callback to end parsing after the metadata when fieldsOnly is set. It
    // is caught below and counts as success.
    struct Stop
    {};
    const bool ok = [&] {
        try {
            return reader.Parse(
                    [&] {
                        for (int i = 0; i < reader.FieldCount(); ++i) {
                            rows.fields << reader.Field(i).name.toUpper();
                            rows.types << ExportTypeOf(reader.Field(i).kind);
                            rows.decimals << -1;
                            // The row callback reads values through these pointers into the
                            // reader, which lives until this function returns.
                            defs << &reader.Field(i);
                        }
                        if (fieldsOnly)
                            throw Stop{};
                    },
                    [&](const QXmlStreamAttributes &attributes) {
                        QVariantList row;
                        row.reserve(defs.size());
                        for (const TXMLFieldDef *def : defs) {
                            const QStringView text = attributes.value(def->name);
                            // A missing attribute gives a null value; a present one is converted
                            // by its field definition.
                            row << (attributes.hasAttribute(def->name) ? def->Value(text.toString())
                                                                       : QVariant());
                        }
                        rows.rows.push_back(std::move(row));
                    });
        } catch (const Stop &) {
            return true;
        }
    }();
    if (!ok)
        fail(source, reader.ErrorString());
    return rows;
}

// Loads the keys of the named list into SELECTEDIDS, doing nothing if that list is already loaded.
void TXrpData::loadList(const QString &name)
{
    if (m_loadedList == name)
        return;
    // The name is cleared first, so if an insert fails the next call reloads instead of trusting a
    // partial table.
    m_loadedList.clear();
    // Removes any keys of a previously loaded list.
    fb::Query::run(*m_transaction, QStringLiteral("delete from SELECTEDIDS"));
    fb::Query insert(*m_transaction,
                     QStringLiteral("insert into SELECTEDIDS (SELID) values (:ID)"));
    for (qint64 id : m_values.lists.value(name)) {
        insert.setParam(0, id);
        insert.execute();
    }
    m_loadedList = name;
}

// Returns the rows of a source, from the cache if present. The result starts as a copy of the
// prepared shape and then has its rows filled. If two prepared sources share a name, the last one
// is used.
std::shared_ptr<const TXrpRows>
TXrpData::Rows(const QString &sourceName, const TXrpRows *master, int masterRow)
{
    const QString name = sourceName.toUpper();
    if (auto cached = m_cache.value(name))
        return cached;
    Prepared *prepared = nullptr;
    for (const auto &p : m_prepared)
        if (p->source->name == name)
            prepared = p.get();
    if (!prepared)
        throw LxError(LxTr("Отчёт \"%1\": источник %2 не подготовлен")
                              .arg(QFileInfo(m_report.fileName).fileName(), name));
    const TXrpSource &source = *prepared->source;
    auto rows = std::make_shared<TXrpRows>(prepared->shape);
    if (!prepared->query) {
        *rows = readPacket(source, false);
    } else {
        fb::Query &query = *prepared->query;
        try {
            // The id-list parameter is not bound; its keys reach the query through SELECTEDIDS.
            if (!source.idList.isEmpty())
                loadList(source.idList);
            for (const QString &param : source.params) {
                if (param == source.idList)
                    continue;
                // Inputs are bound from the bound values. Other parameters take the field of the
                // same name from the master's row. Without a master or with masterRow < 0 they are
                // left unset.
                if (m_report.FindInput(param)) {
                    query.setParam(param, m_values.scalars.value(param));
                } else if (master && masterRow >= 0) {
                    const int index = master->FieldIndex(param);
                    query.setParam(param, master->rows[size_t(masterRow)].value(index));
                }
            }
            query.execute();
            const int count = query.fieldCount();
            while (query.next()) {
                QVariantList row;
                row.reserve(count);
                for (int i = 0; i < count; ++i)
                    row << query.value(i);
                rows->rows.push_back(std::move(row));
            }
        } catch (const LxError &error) {
            // The cursor is closed before rethrowing, so the query is not left open.
            if (query.isOpen())
                query.close();
            fail(source, error.message());
        }
    }
    // Detail rows depend on the master row, so only sources without a master are cached.
    if (source.master.isEmpty())
        m_cache.insert(name, rows);
    return rows;
}

// Each name is looked up once. A null result is cached too, so it is not queried again.
QVariant TXrpData::Parameter(const QString &name)
{
    const auto it = m_parameters.constFind(name);
    if (it != m_parameters.constEnd())
        return *it;
    QVariant value;
    try {
        value = fb::Query::scalar(*m_transaction,
                                  QStringLiteral("select PARAMETERVALUE from PARAMETERS "
                                                 "where PARAMETERNAME = :NAME"),
                                  {{QStringLiteral("NAME"), name}});
    } catch (const LxError &error) {
        // A query error is wrapped with the report file and the parameter name.
        throw LxError(LxTr("Отчёт \"%1\": параметр %2: %3")
                              .arg(QFileInfo(m_report.fileName).fileName(), name, error.message()));
    }
    m_parameters.insert(name, value);
    return value;
}
