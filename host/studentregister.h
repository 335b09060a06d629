#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include "registerfilter.h"

#include <exception>
#include <functional>
#include <memory>

namespace fb {
class Database;
class DataSet;
class Query;
class Transaction;
} // namespace fb

// The marks of the grid that shows the register: what the register's commands and the data
// object work on. The window's grid answers it.
class IRegisterSelection
{
public:
    virtual ~IRegisterSelection() = default;
    // All rows when the whole grid is selected (the rest fetched first), else the marked rows,
    // else the current row; none for an empty register or one without a current row.
    virtual QList<int> SelectedRows() = 0;
    virtual int SelectedCount() = 0;
    virtual void ClearMarks() = 0;
};

// The student register without its widgets: the data set of the chosen field list in its own
// transaction, the modes (current data or history at the status date, main register or
// archive), the select with its macros and order, the count, refresh, and the delete and
// archive commands with their journal rows. The window binds a grid to Students() and
// answers the selection; the data object and the application read the register here.
class TStudentRegister : public QObject
{
    Q_OBJECT

public:
    explicit TStudentRegister(fb::Database &database, QObject *parent = nullptr);
    ~TStudentRegister() override;

    fb::DataSet *Students() const { return m_students; }
    fb::Transaction *Tran() const { return m_tran; }

    // Builds the select of the field list for the current mode and (re)opens the register.
    // keepOrder keeps the order in force (at creation, or when the fields stay); otherwise the
    // default order (by name) is used. A stored order that is not a list of the fields is
    // dropped with a log line; one the statement rejects is shown through ShowError and
    // dropped.
    void Open(const QString &fields, bool rebuild, bool keepOrder);
    // Opens again with the same fields and order.
    void Reopen();
    // Reopens keeping the current student as the current row; the close and the open are not
    // announced (Refreshed at the end).
    void Refresh();
    bool IsRefreshing() const { return m_refreshing; }
    // Clears the marks, closes and reopens the register (every row is read again).
    void RefreshFull();
    // Reads the current row again.
    void RefreshCurrentRow();
    // Makes the row of that student current; false when the register has none.
    bool Locate(const QVariant &studentId);
    bool IsOpen() const;
    bool IsEmpty() const;
    // The field names of the open register.
    QStringList OpenFields() const;
    QString Fields() const { return m_fields; }
    // While AboutToReopen is handled: the register opens again on the same fields without
    // making its columns anew.
    bool ReopensOnSameFields() const { return m_reopensOnSameFields; }

    // The ORDER BY list: field names of the register with their directions.
    QString Order() const { return m_order; }
    void SetOrder(const QString &order) { m_order = order; }
    // Sorts by the field (add: as one more sort field) and reopens on the current student.
    void SortBy(const QString &field, bool add);

    // The filter's conditions; ApplyFilter puts edits into force.
    TRegisterFilter &Filter() { return m_filter; }
    const TRegisterFilter &Filter() const { return m_filter; }
    // Reopens when the WHERE text or a value in force changed (a switched-off filter has
    // none); true when it reopened. A bad value raises LxError and the register stays as it is.
    bool ApplyFilter();
    // The WHERE text and values the open register was selected with.
    TRegisterFilter::Sql FilterSql() const { return m_filterSql; }
    // True when the register is open and a condition names the field (see TRegisterFilter).
    bool HasCondition(const QString &field, bool anyCondition) const;

    void CountRecords();
    // Rows counted by the last count; -1 when not counted since the register was reopened.
    qint64 CountResult() const { return m_countResult; }
    int MaxRecords() const { return m_maxRecords; }

    QDate StatusDate() const { return m_statusDate; }
    // Stores the date; reopens when it changed (unless the register is not open yet).
    void SetStatusDate(const QDate &date);
    // True: the students as they are now; false: as they were at StatusDate.
    bool LastData() const { return m_lastData; }
    void SetLastData(bool lastData);
    bool Archive() const { return m_archive; }
    void SetArchive(bool archive);
    // The date plug-ins see the register at: today with current data, else StatusDate.
    QDate CurrentDate() const;

    void SetSelection(IRegisterSelection *selection) { m_selection = selection; }
    QList<int> SelectedRows() const;
    int SelectedCount() const;
    // The question with the one student's name or how many students it is about; empty when
    // there is none to ask about.
    QString SelectionQuestion(const QString &question, const QList<int> &rows) const;

    // Delete the rows' students, or move them to or from the archive, in Tran with a parent
    // journal row and one row per student, committed with retaining. A failure rolls the whole
    // run back and reopens the register; the error is passed on. A user without the command's
    // right gets LxError and nothing changes.
    void DeleteRows(const QList<int> &rows);
    void MoveRowsToArchive(const QList<int> &rows, bool toArchive);
    // True while a command changes rows (the grid need not follow each step).
    bool IsChanging() const { return m_changing; }

    // With the data object attached the window's own after-open and before-close handling is
    // off: the data object raises its events instead.
    void SetDataObjectAttached(bool attached) { m_dataObjectAttached = attached; }
    bool DataObjectAttached() const { return m_dataObjectAttached; }
    // Called when the kind or number of marked rows changed (the data object sets it).
    std::function<void()> OnSelectionChanged;
    // Shows an error the user should see (a message box by default; tests record it).
    std::function<void(const QString &message)> ShowError;

    // What the user is shown of a failed command: for a database error the engine's words, not
    // the whole statement (that goes to the log).
    static QString UserMessage(const std::exception &error);

signals:
    // Before the register closes to be opened again (the grid keeps its column layout).
    void AboutToReopen();
    // After it was opened; rebuild: the columns were made anew.
    void Reopened(bool rebuild);
    void Refreshed();
    // The marks no longer mean anything (after a command or a full refresh).
    void MarksCleared();
    // A mode, the status date or the archive changed.
    void ModeChanged();

private:
    QString select(const QString &sql) const;
    // The ORDER BY list the select is given for Order().
    QString orderBy() const;
    TRegisterFilter::Sql filterSql(const QString &fields) const;
    void changeRows(const QList<int> &rows,
                    const QString &journalText,
                    const QString &action,
                    const std::function<void()> &change);

    fb::Database &m_database;
    fb::Transaction *m_tran = nullptr;
    fb::DataSet *m_students = nullptr;
    std::unique_ptr<fb::Query> m_qrArch;
    IRegisterSelection *m_selection = nullptr;
    QString m_moduleCaption; // the register's name in the journal rows it writes
    QString m_fields;
    QString m_order;
    TRegisterFilter m_filter;
    TRegisterFilter::Sql m_filterSql;
    QDate m_statusDate;
    bool m_lastData = true;
    bool m_archive = false;
    bool m_dataObjectAttached = false;
    bool m_refreshing = false;
    bool m_changing = false;
    bool m_reopensOnSameFields = false;
    int m_maxRecords = -1;
    qint64 m_countResult = -1;
};
