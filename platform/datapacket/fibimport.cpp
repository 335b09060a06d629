/*
 * Imports the rows of an XML data packet file into one database table through TFIBImport::Execute.
 * TXMLDataSource reads the file and calls back first with its fields, then for each row. From the
 * fields, buildStatements prepares an UPDATE, an INSERT and an existence SELECT using the table's
 * primary key. For each row, valueOf converts the attributes and writeRow runs the statements
 * chosen by m_updateMethod. The state of one run lives in a Run object local to Execute. The
 * table's triggers can be switched off for the import and are switched back on, each time in a
 * transaction of their own. Any failure becomes one message that is logged, passed to OnError and
 * reported by a false result.
 */
#include "fibimport.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmldatasource.h>
#include <velmfb/database.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// Active, non-system triggers of the table named by the TABLENAME parameter; exactly these are
// switched off and then back on.
const QString TriggersSql = QStringLiteral(
        "select TR.RDB$TRIGGER_NAME from RDB$TRIGGERS TR where TR.RDB$RELATION_NAME = "
        "?TABLENAME and TR.RDB$TRIGGER_INACTIVE = 0 and coalesce(TR.RDB$SYSTEM_FLAG, 0) = 0");
// The primary key columns of the table in key order; they make up the WHERE of the update and
// existence statements.
const QString KeySql = QStringLiteral(
        "SELECT I.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS RC, RDB$INDEX_SEGMENTS I WHERE "
        "(I.RDB$INDEX_NAME = RC.RDB$INDEX_NAME) AND (RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY') AND "
        "(RC.RDB$RELATION_NAME = ?TABLENAME) ORDER BY I.RDB$FIELD_POSITION ");

// The names of the file and the table go into the statements' text: only plain identifiers.
bool isIdentifier(const QString &name)
{
    // A letter, then at most 62 letters, digits, '_' or '$', which leaves no quotes, blanks or
    // separators to alter the statement text.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return identifier.match(name).hasMatch();
}

bool allDigits(QStringView text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    // Empty text is not counted as digits, so an empty date or time is refused.
    return !text.isEmpty();
}

int number(QStringView text)
{
    // Callers pass only runs of ASCII digits, checked by allDigits, so toInt's failure value of 0
    // does not arise.
    return text.toInt();
}

std::optional<QDate> dateOf(QStringView text)
{
    // Exactly eight digits as yyyymmdd; a month of 13 or a day of 32 passes this check but fails
    // QDate's validity test and gives nullopt.
    if (text.size() != 8 || !allDigits(text))
        return std::nullopt;
    const QDate date(number(text.mid(0, 4)), number(text.mid(4, 2)), number(text.mid(6, 2)));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// "hhnnss" (the writer's time) or "hh:nn:ss", with three digits of milliseconds after either.
std::optional<QTime> timeOf(QStringView text)
{
    QString digits;
    // The colon form drops the colons: "12:34:56" gives digits "123456", and "12:34:56789" gives
    // "123456789" with 789 milliseconds.
    if (text.size() >= 8 && text.at(2) == u':' && text.at(5) == u':')
        digits = text.mid(0, 2).toString() + text.mid(3, 2).toString() + text.mid(6).toString();
    else
        digits = text.toString();
    // Six digits carry no milliseconds and nine carry them; anything else, such as "1234" or
    // "12:34:5x", is refused.
    if ((digits.size() != 6 && digits.size() != 9) || !allDigits(digits))
        return std::nullopt;
    const QTime time(number(QStringView(digits).mid(0, 2)),
                     number(QStringView(digits).mid(2, 2)),
                     number(QStringView(digits).mid(4, 2)),
                     digits.size() == 9 ? number(QStringView(digits).mid(6, 3)) : 0);
    // An hour of 24 or a minute of 60 makes the QTime invalid, and the text is refused.
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// A decimal number with ',' or '.' before the fraction and an optional exponent, as text
// with '.', so the engine converts its exact digits to the column's type.
std::optional<QString> numberOf(QStringView text)
{
    // Blanks at either end are dropped and ',' becomes '.', so "1,5" and " 1.5 " both yield "1.5".
    QString result = text.trimmed().toString();
    result.replace(u',', u'.');
    qsizetype i = 0;
    if (i < result.size() && (result.at(i) == u'-' || result.at(i) == u'+'))
        ++i;
    qsizetype digits = 0;
    // isDigit also accepts digits of other scripts; the below-128 test keeps only 0 to 9.
    while (i < result.size() && result.at(i).isDigit() && result.at(i).unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < result.size() && result.at(i) == u'.') {
        ++i;
        while (i < result.size() && result.at(i).isDigit() && result.at(i).unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    // At least one digit is needed before or after the point: "." and "-" are refused, while ".5"
    // and "5." pass.
    if (digits == 0)
        return std::nullopt;
    if (i < result.size() && (result.at(i) == u'e' || result.at(i) == u'E')) {
        ++i;
        if (i < result.size() && (result.at(i) == u'-' || result.at(i) == u'+'))
            ++i;
        const qsizetype start = i;
        while (i < result.size() && result.at(i).isDigit() && result.at(i).unicode() < 128)
            ++i;
        // An exponent needs digits, so "1e" and "1e+" are refused.
        if (i == start)
            return std::nullopt;
    }
    // Any leftover character, such as in "1.5x" or "1.2.3", refuses the whole text.
    if (i != result.size())
        return std::nullopt;
    return result;
}

// The parameter value of an attribute text by the field's kind; nullopt when it does not fit.
std::optional<QVariant> valueOf(const TXMLFieldDef &field, QStringView text)
{
    switch (field.kind) {
    case TXMLFieldDef::Boolean:
        // Any text other than exactly "TRUE" reads as false, so a boolean is never refused.
        return QVariant(text == u"TRUE");
    case TXMLFieldDef::Date:
        if (const auto date = dateOf(text))
            return QVariant(*date);
        return std::nullopt;
    case TXMLFieldDef::Time:
        if (const auto time = timeOf(text))
            return QVariant(*time);
        return std::nullopt;
    case TXMLFieldDef::DateTime: {
        // The first eight characters are the date. Eight alone mean midnight; otherwise a 'T' and
        // a time must follow, as the writer's "yyyymmddThh:nn:ssmmm".
        const auto date = dateOf(text.left(8));
        if (!date)
            return std::nullopt;
        if (text.size() == 8)
            return QVariant(QDateTime(*date, QTime(0, 0)));
        if (text.at(8) != u'T')
            return std::nullopt;
        const auto time = timeOf(text.mid(9));
        if (!time)
            return std::nullopt;
        return QVariant(QDateTime(*date, *time));
    }
    case TXMLFieldDef::Integer: {
        bool ok = false;
        // Blanks around the digits are allowed; a fraction or a value past the qlonglong range
        // makes toLongLong fail.
        const qlonglong value = text.trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return QVariant(value);
    }
    case TXMLFieldDef::Float:
        if (const auto digits = numberOf(text))
            return QVariant(*digits);
        return std::nullopt;
    case TXMLFieldDef::Blob: {
        const QByteArray latin = text.toLatin1();
        const auto decoded = QByteArray::fromBase64Encoding(latin);
        if (!decoded)
            return std::nullopt;
        // A binary blob keeps the decoded bytes; a text blob's bytes are read as windows-1251 and
        // become a string.
        if (field.binary)
            return QVariant(decoded.decoded);
        QStringDecoder decoder("windows-1251");
        return QVariant(QString(decoder.decode(decoded.decoded)));
    }
    case TXMLFieldDef::String:
    case TXMLFieldDef::Unknown:
        break;
    }
    // Strings and unknown kinds go to the statement as the attribute text, unchanged.
    return QVariant(text.toString());
}

} // namespace

// State of one Execute call, shared by buildStatements, the row callback and writeRow. reader
// points at a TXMLDataSource on Execute's stack and is valid only during that call.
struct TFIBImport::Run
{
    QString fileName;
    QString shownName; // the file's name in messages
    TXMLDataSource *reader = nullptr;
    QHash<QString, int> fieldIndex; // attribute name (exact) -> field
    QStringList keyFields;
    std::vector<int> keyIndices; // fields of the file that are key fields
    // Prepared once by buildStatements; Execute resets them before the triggers are switched back
    // on.
    std::unique_ptr<fb::Query> update, insert, exists;
    // The file's field behind each parameter position of a statement (-1: none).
    std::vector<int> updateFields, insertFields, existsFields;
    // The current row, one slot per field of the file. present is cleared before each row, so an
    // attribute missing from the row binds NULL.
    std::vector<QVariant> values;
    std::vector<bool> present;
    // Counted from 1 as each ROW arrives, for the messages.
    int row = 0;
};

namespace {

// The file's field an attribute names: looked for from the field after the last one first.
int fieldOf(const QHash<QString, int> &fieldIndex,
            const TXMLDataSource &reader,
            QStringView name,
            int from)
{
    // Searching from the field after the last match finds in-order attributes at once. The hash
    // catches those out of order, and -1 means the attribute names no field of the file.
    for (int f = from; f < reader.FieldCount(); ++f)
        if (reader.Field(f).name == name)
            return f;
    const auto it = fieldIndex.constFind(name.toString());
    return it == fieldIndex.cend() ? -1 : *it;
}

} // namespace

TFIBImport::TFIBImport(fb::Database *database, fb::Transaction *transaction)
    : m_database(database)
    , m_transaction(transaction)
{}

TFIBImport::~TFIBImport() = default;

bool TFIBImport::Execute(const QString &fileName, int rowCount)
{
    // Counters and generated SQL are reset, so a second Execute on the same object starts from
    // nothing.
    m_rowCount = rowCount;
    m_processed = m_inserted = m_updated = 0;
    m_lastPercent = -1;
    m_updateSql.clear();
    m_insertSql.clear();
    m_existsSql.clear();
    if (BeforeExecute)
        BeforeExecute();

    QStringList triggers;
    QString error;
    bool parsed = false;
    Run run;
    run.fileName = fileName;
    // Messages show only the file's name, not its full path.
    run.shownName = QFileInfo(fileName).fileName();
    try {
        if (!m_database || !m_transaction)
            throw LxError(LxTr("Импорт: не задано соединение или транзакция"));
        TXMLDataSource reader(fileName);
        run.reader = &reader;
        if (m_deactivateTriggers) {
            // The trigger list is read in a transaction of its own, committed before any row
            // touches m_transaction.
            fb::Transaction tr(*m_database);
            tr.start();
            fb::Query q(tr, TriggersSql);
            q.setParam("TABLENAME", m_tableName.trimmed().toUpper());
            q.execute();
            while (q.next())
                triggers << q.value(0).toString().trimmed();
            q.close();
            tr.commit();
            // The names are kept, so the same triggers are switched back on whether the import
            // succeeds or fails.
            setTriggers(triggers, false);
        }
        try {
            // The first callback builds the statements from the file's fields and the second
            // handles one row's attributes. A false result from Parse comes with its reason in
            // ErrorString.
            parsed = reader.Parse(
                    [&] { buildStatements(run); },
                    [&](const QXmlStreamAttributes &a) {
                        ++run.row;
                        // present is cleared so that nothing from the previous row is bound again.
                        std::fill(run.present.begin(), run.present.end(), false);
                        int next = 0; // attributes come in the fields' order as a rule
                        for (const QXmlStreamAttribute &attribute : a) {
                            const int index
                                    = fieldOf(run.fieldIndex, reader, attribute.name(), next);
                            // Attributes that name no field of the file are skipped.
                            if (index < 0)
                                continue;
                            next = index + 1;
                            const TXMLFieldDef &field = reader.Field(index);
                            const auto value = valueOf(field, attribute.value());
                            if (!value)
                                throw LxError(FormatText(LxTr("Файл \"%s\", строка %s, поле "
                                                              "\"%s\": значение \"%s\" не "
                                                              "подходит для типа поля"),
                                                         {run.shownName,
                                                          QString::number(run.row),
                                                          field.name,
                                                          attribute.value().toString()}));
                            // Only a converted value is stored; a value that does not fit has
                            // already thrown with the row, field and text.
                            run.values[size_t(index)] = *value;
                            run.present[size_t(index)] = true;
                        }
                        writeRow(run);
                    });
            if (!parsed)
                error = reader.ErrorString().replace(fileName, run.shownName);
        } catch (...) {
            // On any throw the statements are freed and the triggers switched back on before the
            // exception goes on to the outer handler.
            run.update.reset();
            run.insert.reset();
            run.exists.reset();
            if (!triggers.isEmpty())
                setTriggers(triggers, true);
            throw;
        }
        run.update.reset();
        run.insert.reset();
        run.exists.reset();
        if (!triggers.isEmpty())
            setTriggers(triggers, true);
        // A successful run ends its progress at 100, even with no row count given, when writeRow
        // never reported.
        if (parsed && m_lastPercent != 100)
            reportProgress(100);
    } catch (const std::exception &e) {
        // Any failure, including in the trigger handling, turns into a false result with its
        // message.
        parsed = false;
        error = ErrorMessage(e);
    }
    if (!parsed) {
        // A failed run is logged once and passed to OnError once, whether it came from the parser
        // or from an exception.
        Log(error, elError);
        if (OnError)
            OnError(error);
    }
    return parsed;
}

void TFIBImport::setTriggers(const QStringList &names, bool active)
{
    // A transaction of their own: switching them back on must not commit a failed import.
    fb::Transaction tr(*m_database);
    tr.start();
    for (const QString &name : names) {
        // The names are the trimmed ones read from RDB$TRIGGERS, placed unquoted into the
        // statement text.
        const QString sql = QStringLiteral("ALTER TRIGGER ") + name
                            + (active ? QStringLiteral(" ACTIVE") : QStringLiteral(" INACTIVE"));
        fb::Query q(tr, sql);
        q.execute();
    }
    tr.commit();
}

void TFIBImport::buildStatements(Run &run)
{
    const TXMLDataSource &reader = *run.reader;
    // The table name goes into the statement text, so it is checked before any statement is built.
    if (!isIdentifier(m_tableName.trimmed()))
        throw LxError(FormatText(LxTr("Недопустимое имя таблицы \"%s\""), {m_tableName}));
    // The key query and the prepared statements run in the caller's transaction, which is started
    // here when needed.
    m_transaction->ensureStarted();
    {
        fb::Query q(*m_transaction, KeySql);
        q.setParam("TABLENAME", m_tableName.trimmed().toUpper());
        q.execute();
        while (q.next())
            run.keyFields << q.value(0).toString().trimmed();
    }
    // Each key column is looked up in the file by name; the result is not kept.
    for (const QString &key : std::as_const(run.keyFields))
        reader.FieldByName(key);

    QStringList fields;
    for (int i = 0; i < reader.FieldCount(); ++i)
        fields << reader.Field(i).name;
    // OnGenerateSQLs is handed the file's field names before the statements are built from that
    // list.
    if (OnGenerateSQLs)
        OnGenerateSQLs(fields);

    QStringList keyCondition, assignments, columns, values;
    for (const QString &field : std::as_const(fields)) {
        if (!isIdentifier(field))
            throw LxError(FormatText(LxTr("Файл \"%s\": недопустимое имя поля \"%s\""),
                                     {run.shownName, field}));
        // For fields ID (a key) and NAME, this gives "ID = ?ID" in the WHERE and "NAME = ?NAME" in
        // the SET. Every field goes into the INSERT, and keys match without regard to case.
        const QString pair = field + QStringLiteral(" = ?") + field;
        if (run.keyFields.contains(field, Qt::CaseInsensitive))
            keyCondition << pair;
        else
            assignments << pair;
        columns << field;
        values << QStringLiteral("?") + field;
    }
    const QString table = m_tableName.trimmed();
    // Keys A and B give the condition "A = ?A", a line break, then "and B = ?B"; the update and
    // existence statements share it.
    const QString where = keyCondition.join(QStringLiteral("\r\nand "));
    m_updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                          .arg(table, assignments.join(QStringLiteral(",\r\n")), where);
    m_insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES(%3)")
                          .arg(table,
                               columns.join(QStringLiteral(",\r\n")),
                               values.join(QStringLiteral(",\r\n")));
    m_existsSql = QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, where);
    Log(QStringLiteral("UpdateSQL: ") + m_updateSql, elInfo);
    Log(QStringLiteral("InsertSQL: ") + m_insertSql, elInfo);
    Log(QStringLiteral("ExistsSQL: ") + m_existsSql, elInfo);
    // The statements are prepared once; each row only binds parameters and executes.
    run.update = std::make_unique<fb::Query>(*m_transaction, m_updateSql);
    run.insert = std::make_unique<fb::Query>(*m_transaction, m_insertSql);
    run.exists = std::make_unique<fb::Query>(*m_transaction, m_existsSql);
    run.update->prepare();
    run.insert->prepare();
    run.exists->prepare();

    // One slot per field of the file, in the file's field order.
    run.values.assign(size_t(reader.FieldCount()), QVariant());
    run.present.assign(size_t(reader.FieldCount()), false);
    for (int i = 0; i < reader.FieldCount(); ++i) {
        run.fieldIndex.insert(reader.Field(i).name, i);
        if (run.keyFields.contains(reader.Field(i).name, Qt::CaseInsensitive))
            run.keyIndices.push_back(i);
    }
    // Parameters are set by position in the row loop: no name is looked up per row.
    const auto fieldsOf = [&](const fb::Query &q) {
        std::vector<int> fieldsByPosition;
        for (int p = 0; p < q.paramCount(); ++p) {
            const TXMLFieldDef *field = reader.FindField(q.paramName(p));
            // The index is the found field's offset from Field(0); -1 when no field of the file
            // has the parameter's name, and such a parameter always binds NULL.
            fieldsByPosition.push_back(field ? int(field - &reader.Field(0)) : -1);
        }
        return fieldsByPosition;
    };
    run.updateFields = fieldsOf(*run.update);
    run.insertFields = fieldsOf(*run.insert);
    run.existsFields = fieldsOf(*run.exists);
}

bool TFIBImport::execute(fb::Query &query)
{
    if (BeforeQueryExecute)
        BeforeQueryExecute(query);
    query.execute();
    // True when the statement changed at least one row. The caller uses this to choose between
    // update and insert, and the hook runs just before.
    return query.rowsAffected() > 0;
}

void TFIBImport::writeRow(Run &run)
{
    const TXMLDataSource &reader = *run.reader;
    const auto rowError = [&](const QString &text) {
        return LxError(FormatText(LxTr("Файл \"%s\", строка %s: %s"),
                                  {run.shownName, QString::number(run.row), text}));
    };
    // Every key field of the file must be present in the row; otherwise the row fails before any
    // statement runs.
    for (const int key : run.keyIndices) {
        if (!run.present[size_t(key)])
            throw rowError(FormatText(LxTr("нет значения ключевого поля \"%s\""),
                                      {reader.Field(key).name}));
    }
    const auto fill = [&](fb::Query &q, bool) {
        // The statement is recognized by its address to choose its position map. A field absent
        // from the row binds NULL, so an UPDATE writes NULL into that column.
        const std::vector<int> &fields = &q == run.update.get()   ? run.updateFields
                                         : &q == run.insert.get() ? run.insertFields
                                                                  : run.existsFields;
        for (size_t p = 0; p < fields.size(); ++p) {
            const int f = fields[p];
            if (f >= 0 && run.present[size_t(f)])
                q.setParam(int(p), run.values[size_t(f)]);
            else
                q.setParam(int(p), QVariant());
        }
    };
    try {
        switch (m_updateMethod) {
        // The update runs first; when it changed no row, the row is inserted.
        case TUpdateMethod::umFirstUpdate:
            fill(*run.update, false);
            if (execute(*run.update)) {
                ++m_updated;
            } else {
                fill(*run.insert, false);
                execute(*run.insert);
                ++m_inserted;
            }
            break;
        // The insert runs first. Only a duplicate key turns into an update, and an update that
        // then changes nothing is an error.
        case TUpdateMethod::umFirstInsert: {
            fill(*run.insert, false);
            bool duplicate = false;
            try {
                execute(*run.insert);
                ++m_inserted;
            } catch (const fb::Error &e) {
                // Only a row that is there already is updated; any other refusal is an error.
                if (!e.isDuplicateKey())
                    throw;
                duplicate = true;
            }
            if (duplicate) {
                fill(*run.update, false);
                if (!execute(*run.update))
                    throw LxError(LxTr("строка с таким ключом уже есть, но изменить её не "
                                       "удалось"));
                ++m_updated;
            }
            break;
        }
        case TUpdateMethod::umExists: {
            fill(*run.exists, true);
            // The existence query does not go through execute, whose rows-changed test does not
            // apply to a SELECT, so the hook is called here.
            if (BeforeQueryExecute)
                BeforeQueryExecute(*run.exists);
            run.exists->execute();
            const bool found = run.exists->next();
            // The cursor is closed before the next statement runs, and it is opened again for the
            // next row.
            run.exists->close();
            if (found) {
                fill(*run.update, false);
                execute(*run.update);
                ++m_updated;
            } else {
                fill(*run.insert, false);
                execute(*run.insert);
                ++m_inserted;
            }
            break;
        }
        // A row with no match is skipped without an error and is not counted as updated.
        case TUpdateMethod::umOnlyUpdate:
            fill(*run.update, false);
            if (execute(*run.update))
                ++m_updated;
            break;
        case TUpdateMethod::umOnlyInsert:
            fill(*run.insert, false);
            execute(*run.insert);
            ++m_inserted;
            break;
        }
    } catch (const std::exception &e) {
        // Any statement failure is raised again with the file's name and row number in front.
        throw rowError(ErrorMessage(e));
    }

    // Counts each row that got through, including one skipped under umOnlyUpdate.
    ++m_processed;
    if (m_rowCount > 0 && OnProgress)
        reportProgress(int(std::lround(double(m_processed) * 100.0 / double(m_rowCount))));
    // Every m_commitInterval rows the transaction is committed and restarted, so those rows stay
    // even when a later row fails; 0 commits nothing here.
    if (m_commitInterval != 0 && m_processed % m_commitInterval == 0) {
        m_transaction->commit();
        m_transaction->start();
    }
}

void TFIBImport::reportProgress(int percent)
{
    // The same percent twice in a row is reported only once.
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    if (OnProgress)
        OnProgress(percent);
}
