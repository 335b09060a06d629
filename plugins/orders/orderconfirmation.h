#pragma once

#include "orderutils.h"

#include <QDate>
#include <QString>
#include <QVariantHash>

#include <functional>
#include <memory>

class ILxParams;
class IVelmApplication;

namespace fb {
class Query;
class Transaction;
} // namespace fb

// Colours of the confirmation log (BGR, as MsgOut takes them).
inline constexpr int OrderLogBlue = 0xFF0000;
inline constexpr int OrderLogRed = 0x0000FF;

// Confirming an unconfirmed order: in a transaction of its own on the process's connection it
// checks the number, writes the ORDERS row with the sections' joined text, runs the
// confirmation script of every section (the template's file with the extension ".cfm", given
// "Params" and "Utils") and deletes the unconfirmed order. The log tells every step. After a
// successful run the transaction stays open until Apply (journal row, commit) or Cancel; after
// an error it is rolled back and nothing is left. The window, the tests, the bench and
// velmorders share it.
class TOrderConfirmation : public TOrderUtilsWindow
{
public:
    enum class State { Entry, Running, Confirmed };

    explicit TOrderConfirmation(IVelmApplication *application);
    ~TOrderConfirmation() override;
    TOrderConfirmation(const TOrderConfirmation &) = delete;
    TOrderConfirmation &operator=(const TOrderConfirmation &) = delete;

    // Where the log goes (text, font size, BGR colour); ClearLog empties it.
    std::function<void(const QString &text, int fontSize, int color)> Output;
    std::function<void()> ClearLog;
    // Told every statement a script ran through Utils.ExecSQL, with its values (the bench
    // replays them).
    std::function<void(const QString &sql, const QVariantHash &values)> Executed;
    // The orders directory; empty: the installation's OrdersPath.
    QString OrdersPath;

    // Whether a number and a date text may be confirmed: a number of 1 to 12 characters, a
    // date "dd.mm.yyyy".
    static bool CanConfirm(const QString &number, const QString &dateText);
    static QDate ParseDate(const QString &dateText);

    // Runs the confirmation of the unconfirmed order; true when every section ran (State
    // Confirmed). False after an error, which the log shows in red: the transaction is rolled
    // back and the state is Entry again. Refused while a run is in progress or pending.
    bool Confirm(int ncOrderId, const QString &number, const QString &dateText);
    // Writes the journal row and commits; asks the host for a full refresh.
    void Apply();
    // Rolls a pending confirmation back.
    void Cancel();

    State CurrentState() const { return m_state; }
    bool Running() const { return m_state == State::Running; }
    bool InTransaction() const;
    // The ORDERS key of the last successful run.
    qint64 OrderId() const { return m_orderId; }
    const QString &Number() const { return m_number; }
    QDate Date() const { return m_date; }

    // TOrderUtilsWindow: the log, and a statement with the current section's parameters.
    void AppendLog(const QString &text, int fontSize, int bgrColor) override;
    void ExecStatement(const QString &sql) override;
    QString StatementText(const QString &sql) const override;

private:
    void run(int ncOrderId);
    void insertOrder(int ncOrderId, const ILxParams &orderParams);
    void requireOneSectionAStudent(int ncOrderId);
    void runSection(int sectionId, const QString &templateFile, ILxParams &params);
    QString ordersDir() const;

    IVelmApplication *m_application;
    std::unique_ptr<fb::Transaction> m_tran;
    std::unique_ptr<TOrderUtils> m_utils;
    ILxParams *m_sectionParams = nullptr;
    QString m_lastStatement;
    State m_state = State::Entry;
    qint64 m_orderId = 0;
    QString m_number;
    QDate m_date;
};
