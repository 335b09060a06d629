#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QDomElement;

namespace fb {
class Query;
class Transaction;
} // namespace fb

// The import of curricula from an XML file made elsewhere, without its window: it reads the
// whole file, checks every element and every name against its guide, writes the log through
// Log, and only when the file is free of errors and Confirm agrees stores the curricula
// (unconfirmed) in one commit. A value the database would refuse is an error of the file,
// logged with its element, and the check goes on.
//
// The file: any root with "version" ("1.0") and any number of "plan" elements (speciality,
// eduyear, semester, optional stream, addinfo and marksystem, and "disciplines" with its
// "discipline" lines: name, type, optional formreport, hours_aud_lect, hours_aud_pract,
// hours_aud_lab, hours_aud_seminar, hours_self, and for practice ppost, phours, pweeks). A
// declared encoding is honoured; a file without a declaration is read as windows-1251.
class TPlanImporter
{
public:
    enum class LogKind { Info, Separator, Error };

    TPlanImporter();
    ~TPlanImporter();

    // Imports the file; true when curricula were stored. Needs "actStudyPlansImport".
    bool Run(const QString &fileName);

    int ErrorCount() const { return m_errors; }
    int PlanCount() const { return m_plans; }
    int DisciplineCount() const { return m_disciplines; }
    // The curricula and lines the last run stored: 0 unless it committed.
    int StoredPlanCount() const { return m_storedPlans; }
    int StoredLineCount() const { return m_storedLines; }

    std::function<void(LogKind kind, const QString &text)> Log;
    std::function<bool(const QString &text)> Confirm;

private:
    void run(const QString &fileName);
    void error(const QString &text);
    QVariant text(const QDomElement &parent, const QString &name, bool required);
    QVariant integer(const QDomElement &parent, const QString &name, bool required);
    QVariant
    range(const QDomElement &parent, const QString &name, bool required, int low, int high);
    QVariant lookUp(const QString &table,
                    const QString &keyColumn,
                    const QString &nameColumn,
                    const QVariant &name);
    QVariant newKey();
    void readPlan(const QDomElement &plan);

    std::unique_ptr<fb::Transaction> m_tran;
    // Prepared once a run: a file of hundreds of curricula makes thousands of rows.
    std::unique_ptr<fb::Query> m_newKey;
    std::unique_ptr<fb::Query> m_insertPlan;
    std::unique_ptr<fb::Query> m_insertLine;
    QHash<QString, QVariant> m_found;
    int m_errors = 0;
    int m_plans = 0;
    int m_disciplines = 0;
    int m_storedPlans = 0;
    int m_storedLines = 0;
};
