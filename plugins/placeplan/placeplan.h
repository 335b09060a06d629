#pragma once

#include <velmlib/velmutils.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class IVelmApplication;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// The placement plans without their widgets: the plan of the chosen graduation year in the
// window's own transaction, the numbering and keys of new rows, the checks of typed values,
// the rights, saving with its journal row, and the export through "Replicator".
//
// Nothing reaches other users before Save, which posts the row being edited, writes one journal
// row and commits; Cancel rolls the transaction back. Every write requires the right
// "PlacePlanEdit" where it runs.
//
// A new row takes the year's next number; its key is PLANYEAR * 10000 + that number when the
// key is free, else the year's next free key, chosen when the row is first written. Keys never
// change afterwards: moving rows exchanges their numbers only.
//
// Questions go through Ask and Confirm (VelmLib's message boxes unless a test sets them);
// errors are raised as LxError.
class TPlacePlan : public QObject
{
    Q_OBJECT

public:
    struct Appointment
    {
        int id = 0;
        QString name;
    };

    explicit TPlacePlan(IVelmApplication *application, QObject *parent = nullptr);
    ~TPlacePlan() override;

    // "Планы распределения", translated: the window's caption and the journal's module.
    static QString ModuleName();
    // The count columns in the order of the grid, and their captions.
    static const QStringList &CountColumns();
    static QStringList CountCaptions();

    fb::DataSet &Plan() const { return *m_plan; }
    fb::Transaction &Tran() const { return *m_tran; }

    // The graduation years offered (GUIDE_EDUYEAR with USE = 1, ascending).
    QList<int> Years() const;
    // The places of appointment offered (USE = 1, by name).
    const QList<Appointment> &Appointments() const { return m_offered; }
    // The name of any place of appointment, also one no longer offered; empty for null.
    QString AppointmentName(const QVariant &id) const;

    // The chosen year; null when none is.
    QVariant Year() const { return m_year; }
    // Chooses a year (null: none) and opens its plan. With unsaved changes the save question
    // comes first; false when the user cancelled it or the save failed, the year staying.
    bool SetYear(const QVariant &year);

    // The plan may be changed: a year is chosen and the user holds "PlacePlanEdit".
    bool CanModify() const;
    // A row is being edited, or rows were written and not yet saved. A row appended and left
    // blank is none: writing it drops it.
    bool ChangesPending() const;
    bool Editing() const;

    int RowCount() const;
    // A row's value (the typed one for the row being edited); null beyond the rows.
    QVariant Value(int row, const QString &column) const;
    // Types a value into a row, which starts its edit (posting another row being edited).
    // APPOINTMENTID takes an offered key or name, the counts a whole number from 0 to 32767;
    // an empty text is null. Anything else raises LxError and changes nothing.
    void SetValue(int row, const QString &column, const QVariant &value);
    // Appends a row with the year's next number; it is the current row, being edited.
    void Append();
    // Writes the row being edited into the transaction (an appended row left blank is dropped).
    // On a database error the row stays in edit with what was typed.
    void Post();
    // Drops what was typed into the row being edited.
    void CancelEdit();
    // Deletes a row (the database refuses one that graduates are assigned to).
    void Delete(int row);
    // Exchanges the row's number with its neighbour's (MoveRecord); the row stays current.
    void Move(int row, bool down);
    int CurrentRow() const;
    // Makes the row current, writing the row being edited first when it is another (Post).
    void SetCurrentRow(int row);

    // The sum of a count column over the rows, typed values included.
    qint64 Sum(const QString &column) const;

    // Posts, writes the journal row and commits; the plan is read again. Raises on a failure,
    // leaving the row being edited as it was and the transaction as it was before.
    void Save();
    // Drops every change since the last save and reads the plan again.
    void Cancel();
    // "Сохранить изменения в плане распределения?" with Yes, No and Cancel when changes are
    // pending: Yes saves (a failure is shown), No drops them. Whether the caller may go on.
    bool SaveQuestion();

    // Hands the chosen year's plan to "Replicator" ("Action" = "rpExportPlacePlan",
    // "PlanYear"). Unsaved changes are saved first after a question; false when the user
    // declined and nothing was exported.
    bool Export();

    std::function<MsgButton(const QString &text)> Ask;
    std::function<bool(const QString &text)> Confirm;
    std::function<void(const QString &message)> ShowError;

signals:
    // The rows, the year or the permissions changed as a whole.
    void Changed();
    // A row's values changed (also when its edit began).
    void RowChanged(int row);

private:
    // Reads the chosen year's plan, the current row at row where it still is.
    void open(int row = 0);
    void requireModify() const;
    bool blankAppended() const;
    int nextNumber();
    QVariant freeKey(int number);
    QVariant checkedValue(const QString &column, const QVariant &value) const;

    IVelmApplication *m_application;
    std::unique_ptr<fb::Transaction> m_tran;
    std::unique_ptr<fb::DataSet> m_plan;
    QList<Appointment> m_offered;
    QHash<int, QString> m_names;
    QVariant m_year;
    // Rows were written into the transaction since the last save.
    bool m_written = false;
};
