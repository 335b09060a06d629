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

// The curricula without their widgets: the list of curricula under the four filters, the lines
// of the current curriculum, the window's own transaction, the rules of the lines, the journal
// rows, copying and pasting, deleting, the export hand-off and the selection handed to other
// plug-ins.
//
// Line changes stay in the window's transaction until Save (commit retaining); Cancel rolls
// them back. Changing lines needs the right "StudyPlanEdit"; without it a change is dropped
// without a word. The curriculum commands check their own rights (the action names) where they
// run. Delete, delivery and export work on committed rows, so unsaved line changes are asked
// about first.
//
// Questions go through Ask and Confirm (VelmLib's message boxes unless a test sets them);
// errors are raised as LxError.
class TStudyPlans : public QObject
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

    explicit TStudyPlans(IVelmApplication *application, QObject *parent = nullptr);
    ~TStudyPlans() override;

    // "Учебный план", translated: the journal's module name.
    static QString ModuleName();
    // The hour columns in the order of the grid.
    static const QStringList &HourColumns();
    // The title of a curriculum: speciality, "поток N" and ABOUT, the non-empty ones joined.
    static QString Title(const QString &speciality, const QVariant &stream, const QString &about);
    // The line type of practice.
    static QString PracticeType() { return QStringLiteral("П"); }

    fb::DataSet &Plans() const { return *m_plans; }
    fb::DataSet &Lines() const { return *m_lines; }
    fb::Transaction &Tran() const { return *m_tran; }

    // The guides: offered years (USE = 1) and specialities (USE = 1, by name); every discipline
    // (offered() says which are offered for new lines), line types and forms of control.
    const QList<GuideItem> &Years() const { return m_years; }
    const QList<GuideItem> &Specialities() const { return m_specialities; }
    const QList<GuideItem> &Disciplines() const { return m_disciplines; }
    const QList<GuideItem> &DisciplineTypes() const { return m_types; }
    const QList<GuideItem> &FormReports() const { return m_forms; }
    QString DisciplineName(const QVariant &id) const;

    // The list.
    Filter CurrentFilter() const { return m_filter; }
    // Reads the list again for the filter, going to the curriculum goTo when it is listed
    // (else to the first). The lines follow. Unsaved line changes are the caller's to ask
    // about (SaveQuestion).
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

    // The lines of the current curriculum, sorted by SORTORDER.
    bool CanEditLines() const;
    int LineCount() const;
    int CurrentLine() const;
    // Makes the line current, writing the line being edited first when it is another.
    void SetCurrentLine(int row);
    // A line's value (the typed one for the line being edited); ALLHOURS is the sum of the
    // hours. Null beyond the lines.
    QVariant LineValue(int row, const QString &column) const;
    bool IsPractice(int row) const;
    // Whether a column of the line may be typed into: the right, and for a practice line not
    // the theoretical, laboratory and seminar hours.
    bool LineColumnEditable(int row, const QString &column) const;
    // Types a value into a line. DISCIPLINEID takes a key or an offered discipline's name
    // (and gives an untyped line the discipline's own type), DISCIPLINETYPE and FORMREPORT a
    // code of their guides, the hours and PHOURS/PWEEKS whole numbers; an empty text is null.
    // Without the right nothing happens (false); a bad value raises LxError and changes
    // nothing.
    bool SetLineValue(int row, const QString &column, const QVariant &value);
    // Appends a line numbered after the last one with FORMREPORT "-"; false without the right.
    bool AppendLine();
    // Writes the line being edited into the transaction. A practice line without hours or
    // weeks, a line without discipline or type, and negative hours are refused with an error
    // and the line stays in edit; so does a database error.
    void PostLine();
    void CancelLine();
    bool Editing() const;
    // A line is being edited, or lines were written and not yet saved.
    bool ChangesPending() const;
    // Deletes the lines after the question: one line with its journal row, several with a
    // parent row and a child row naming each. False without the right (nothing asked) or
    // when the user declined.
    bool DeleteLines(const QList<int> &rows);
    // Exchanges the line's number with its neighbour's; the line stays current and shows at
    // its new place.
    void MoveLine(int row, bool down);
    qint64 Sum(const QString &column) const;

    // Posts and commits retaining; raises on failure with the transaction as it was.
    void Save();
    // Drops every unsaved line change and reads the lines again.
    void CancelChanges();
    // "Хотите сохранить изменения в учебном плане?" (Yes/No/Cancel) when changes are pending.
    // Whether the caller may go on; a failing save raises.
    bool SaveQuestion();

    // The curriculum commands.
    void CopyPlans(const QList<qint64> &ids);
    QString Copied() const { return m_copied; }
    bool CanPaste() const { return !m_copied.isEmpty() && !ChangesPending(); }
    // Copies the copied curricula to the filter's targets (null targets keep the source's).
    void PastePlans();
    // Deletes the current curriculum after the questions; true when a row was deleted.
    bool DeletePlan();
    // Hands the export to "Replicator"; false when the save question was cancelled.
    bool Export();
    // Delivery and import are done by entry points of their own; until they are set, their
    // commands stay disabled.
    static std::function<bool(TStudyPlans &plans, qint64 epTitleId)> DeliverEntry;
    static std::function<bool(TStudyPlans &plans)> ImportEntry;
    bool DeliverPlan();
    bool Import();

    // Writes the ids into SELECTEDIDS inside the caller's transaction (adopted by its handle,
    // never ended here); returns their number. A stale handle raises LxError.
    static int FillSelectedIDs(int transactionHandle, const QList<qint64> &ids);

    std::function<MsgButton(const QString &text)> Ask;
    std::function<bool(const QString &text)> Confirm;

signals:
    // The list was read again.
    void PlansChanged();
    // The current curriculum changed or its row was read again; the lines were read again.
    void CurrentPlanChanged();
    // The lines changed as a whole.
    void LinesChanged();
    // A line's values changed.
    void LineChanged(int row);

private:
    void openLines();
    void requireLines() const;
    bool blankAppended() const;
    QVariant checkedValue(const QString &column, const QVariant &value) const;
    static QVariant wholeNumber(const QVariant &value, const QString &caption);

    IVelmApplication *m_application;
    std::unique_ptr<fb::Transaction> m_tran;
    std::unique_ptr<fb::DataSet> m_plans;
    std::unique_ptr<fb::DataSet> m_lines;
    Filter m_filter;
    QString m_copied;
    bool m_written = false;
    QList<GuideItem> m_years, m_specialities, m_disciplines, m_types, m_forms;
    QHash<int, QString> m_disciplineNames;
};
