#pragma once

#include "plantables.h"

#include <velmlib/velmutils.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class IVelmApplication;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// The list of curricula of one kind (TPlanTables) under the four filters, without widgets, and
// the commands on whole curricula: copying and pasting, deleting, the export hand-off, the
// delivery and the selection handed to other plug-ins. The content of the current curriculum
// (lines, variants) is a subclass's; it shares the window's own transaction, and its unsaved
// changes are asked about (SaveQuestion) before the list moves or a command works on
// committed rows.
//
// Questions go through Ask and Confirm (VelmLib's message boxes unless a test sets them);
// errors are raised as LxError.
class TPlanList : public QObject
{
    Q_OBJECT

public:
    // The four filters of the list; a null value is an empty control.
    struct Filter
    {
        QVariant eduYear;
        QVariant semester;
        QVariant specialityId;
        QVariant stream;
        bool operator==(const Filter &) const = default;
    };
    struct GuideItem
    {
        QVariant key;
        QString name;
        QString code; // specialities: the code; disciplines: the default type
        bool offered = true;
    };

    TPlanList(IVelmApplication *application, const TPlanTables &tables, QObject *parent = nullptr);
    ~TPlanList() override;

    // "Учебный план", translated: the journal's module name.
    static QString ModuleName();
    // The title of a curriculum: speciality, "поток N" and ABOUT, the non-empty ones joined.
    static QString Title(const QString &speciality, const QVariant &stream, const QString &about);
    // Writes the ids into SELECTEDIDS inside the caller's transaction (adopted by its handle,
    // never ended here); returns their number. A stale handle raises LxError.
    static int FillSelectedIDs(int transactionHandle, const QList<qint64> &ids);

    const TPlanTables &Tables() const { return m_tables; }
    fb::DataSet &Plans() const { return *m_plans; }
    fb::Transaction &Tran() const { return *m_tran; }
    IVelmApplication *Application() const { return m_application; }

    // Offered years (USE = 1) and specialities (USE = 1, by name).
    const QList<GuideItem> &Years() const { return m_years; }
    const QList<GuideItem> &Specialities() const { return m_specialities; }

    Filter CurrentFilter() const { return m_filter; }
    // Reads the list again for the filter, going to the curriculum goTo when it is listed
    // (else to the first). The content follows. Unsaved changes are the caller's to ask about.
    void OpenPlans(const Filter &filter, const QVariant &goTo = {});
    void ReopenPlans(const QVariant &goTo = {}) { OpenPlans(m_filter, goTo); }
    bool PlansOpen() const;
    int PlanCount() const;
    int CurrentPlan() const;
    // Goes to another curriculum after the save question; false when it was cancelled (or the
    // save failed) and the current one stays.
    bool SetCurrentPlan(int row);
    QVariant PlanValue(int row, const QString &column) const;
    QVariant CurrentPlanId() const;
    QString PlanTitle(int row) const;
    bool PlanConfirmed(int row) const;
    // Reads the current curriculum again (after its dialogs).
    void RefreshCurrentPlan();

    // The content's unsaved changes.
    virtual bool ChangesPending() const = 0;
    // Commits them (retaining); raises on failure with the transaction as it was.
    virtual void Save() = 0;
    // Drops them and reads the content again.
    virtual void CancelChanges() = 0;
    // "Хотите сохранить изменения в учебном плане?" (Yes/No/Cancel) when changes are pending.
    // Whether the caller may go on; a failing save raises.
    bool SaveQuestion();

    void CopyPlans(const QList<qint64> &ids);
    QString Copied() const { return m_copied; }
    bool CanPaste() const { return !m_copied.isEmpty() && !ChangesPending(); }
    // Copies the copied curricula to the filter's targets (null targets keep the source's).
    void PastePlans();
    // Deletes the current curriculum after the questions; true when a row was deleted.
    bool DeletePlan();
    // Hands the export to "Replicator"; false when the save question was cancelled.
    bool Export();
    // Delivers the current confirmed curriculum through deliver(); false when the save
    // question was cancelled or the delivery was.
    bool DeliverPlan();

    std::function<MsgButton(const QString &text)> Ask;
    std::function<bool(const QString &text)> Confirm;

signals:
    // The list was read again.
    void PlansChanged();
    // The current curriculum changed or its row was read again; the content was read again.
    void CurrentPlanChanged();

protected:
    QString plansSelect() const;
    // Reads the content of the current curriculum (none when the list is empty).
    virtual void openContent() = 0;
    // Runs the delivery master for a confirmed curriculum; LxError when there is none.
    virtual bool deliver(qint64 planId) = 0;

    IVelmApplication *m_application;
    TPlanTables m_tables;
    std::unique_ptr<fb::Transaction> m_tran;
    std::unique_ptr<fb::DataSet> m_plans;
    Filter m_filter;
    QString m_copied;
    QList<GuideItem> m_years, m_specialities;
};
