#pragma once

#include "velmpacket_global.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace fb {
class Database;
class Query;
class Transaction;
} // namespace fb

enum class TUpdateMethod { umFirstUpdate, umFirstInsert, umExists, umOnlyUpdate, umOnlyInsert };

// Writes the rows of an XML data packet into one table, inserting or updating by the table's
// primary key. The statements are built from the file's fields and prepared once a file; the
// values are converted here (dates, times, "r8" with either decimal separator and exact
// digits), since the engine cannot cast the packet's texts.
//
// The transaction is started on demand and left open (unless CommitInterval commits it): the
// caller commits or rolls back. Triggers switched off for the import are switched off and on
// in transactions of their own, so a failed import leaves its rows to the caller's rollback
// and the triggers active.
class VELMPACKET_EXPORT TFIBImport
{
public:
    TFIBImport(fb::Database *database = nullptr, fb::Transaction *transaction = nullptr);
    ~TFIBImport();
    TFIBImport(const TFIBImport &) = delete;
    TFIBImport &operator=(const TFIBImport &) = delete;

    fb::Database *Database() const { return m_database; }
    void SetDatabase(fb::Database *database) { m_database = database; }
    fb::Transaction *Transaction() const { return m_transaction; }
    void SetTransaction(fb::Transaction *transaction) { m_transaction = transaction; }
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString &name) { m_tableName = name; }
    TUpdateMethod UpdateMethod() const { return m_updateMethod; }
    void SetUpdateMethod(TUpdateMethod method) { m_updateMethod = method; }
    int CommitInterval() const { return m_commitInterval; }
    void SetCommitInterval(int rows) { m_commitInterval = rows; }
    bool DeactivateTriggers() const { return m_deactivateTriggers; }
    void SetDeactivateTriggers(bool on) { m_deactivateTriggers = on; }

    std::function<void(int percent)> OnProgress;
    std::function<void()> BeforeExecute;
    // The message of the error that ended an import: it names the file and, for a row, the
    // row's number, the field and the value.
    std::function<void(const QString &message)> OnError;
    std::function<void(fb::Query &statement)> BeforeQueryExecute;
    std::function<void(QStringList &fields)> OnGenerateSQLs;

    // Imports the file into TableName; rowCount is the expected number of rows (for the
    // percentage only; 0: 100% at the end). False after an error, which went to OnError.
    bool Execute(const QString &fileName, int rowCount);

    // Counters of the last Execute.
    int Processed() const { return m_processed; }
    int Inserted() const { return m_inserted; }
    int Updated() const { return m_updated; }
    // The statements of the last Execute, as they were logged.
    QString UpdateSQL() const { return m_updateSql; }
    QString InsertSQL() const { return m_insertSql; }
    QString ExistsSQL() const { return m_existsSql; }

private:
    struct Run;
    void buildStatements(Run &run);
    void writeRow(Run &run);
    bool execute(fb::Query &query);
    void reportProgress(int percent);
    void setTriggers(const QStringList &names, bool active);

    fb::Database *m_database;
    fb::Transaction *m_transaction;
    QString m_tableName;
    TUpdateMethod m_updateMethod = TUpdateMethod::umExists;
    int m_commitInterval = 0;
    bool m_deactivateTriggers = false;

    int m_rowCount = 0;
    int m_processed = 0;
    int m_inserted = 0;
    int m_updated = 0;
    int m_lastPercent = -1;
    QString m_updateSql, m_insertSql, m_existsSql;
};
