#pragma once

#include "markbookframe.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class TMarkBook;
class TPlan;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// The traditional page of the record card without its widgets: the student's semester plans,
// the lines of the current plan with their practice and diploma rows, the drop-down lists, and
// every command of the page with its enabling rule.
//
// Everything runs in the page's own transaction until the card saves (commit) or cancels
// (rollback); journal rows are written in it too. Lines are written through the STUDENTMARK_*
// procedures, plans directly. Each command checks its right where it runs.
class TMarkBookTrad : public QObject, public IMarkBookFrame
{
    Q_OBJECT

public:
    struct Item
    {
        QVariant id;
        QString name;
    };

    explicit TMarkBookTrad(TMarkBook &card, QObject *parent = nullptr);
    ~TMarkBookTrad() override;

    TMarkBook &Card() const { return m_card; }
    fb::Transaction &Tran() const { return *m_tran; }
    fb::DataSet &Plans() const { return *m_plans; }
    fb::DataSet &Marks() const { return *m_marks; }
    fb::DataSet &Practice() const { return *m_practice; }
    fb::DataSet &Diploma() const { return *m_diploma; }

    // IMarkBookFrame
    void Load() override;
    void Save() override;
    void Cancel() override;
    void UpdateCommands() override { emit CommandsChanged(); }

    // Plans: titles "%s семестр %s уч. года" in the order of their keys.
    QStringList PlanTitles() const;
    bool HasPlans() const;
    // The current plan's key, 0 for none.
    int CurrentPlanId() const;
    // Makes the plan current (the combo's change) and opens its lines.
    void SetCurrentPlan(int planId);
    // "Система оценивания: 5 - бальная" or "... 12 - бальная"; empty without a plan.
    QString MarkSystemText() const;
    int MarkSystem() const;

    // Drop-down lists: disciplines in use, discipline types, forms of control.
    const QList<Item> &Disciplines() const { return m_disciplines; }
    const QList<Item> &DisciplineTypes() const { return m_types; }
    const QList<Item> &FormReports() const { return m_forms; }
    // The names shown for a line, also of disciplines no longer in use and marks not offered.
    QString DisciplineName(const QVariant &id) const;
    QString MarkName(const QVariant &id) const;
    // The mark's colour (0x00BBGGRR), null for the grid's own.
    QVariant MarkColor(const QVariant &id) const;
    // Whether a mark type is offered for a line of this form in a plan of this scale: its
    // column MS<scale> is 1 and its APPLYTO holds the form.
    static bool MarkOffered(
            int markSystem, const QString &formReport, int ms5, int ms12, const QString &applyTo);
    // The marks offered for the current line (empty without plans).
    QList<Item> OfferedMarks() const;

    // The current line (-1 for none) and moving it.
    int CurrentLine() const;
    void SetCurrentLine(int row);
    int LineCount() const;
    // A line's value (the typed one for the line being edited).
    QVariant LineValue(int row, const QString &field) const;
    // Whether a column of a line may be typed into now: the right, one student (several: the
    // hours only), and for a line bound to a sheet not its date and number.
    bool CanEditValue(int row, const QString &field) const;
    // Types a value into a line, starting its edit (posting another line being edited first).
    // Refused with LxError when CanEditValue says no.
    void SetLineValue(int row, const QString &field, const QVariant &value);
    // Appends a new line (NextNumOrder, the plan's keys); refused silently (false) unless one
    // student is shown, a plan exists and the user may change the card.
    bool AppendLine();
    // The number a new line gets: the last line's plus 1, 1 in an empty plan.
    int NextNumOrder() const;
    // Writes the line being edited. With several students selected the hours go to all of
    // them after a question (the current student's line is written in either case).
    void PostLine();
    void CancelLine();
    bool Editing() const;
    // Something was written into the page's transaction since it last ended.
    bool Written() const override { return m_written; }

    // The line's panels, by its type and form.
    bool PracticeShown() const { return m_practiceShown; }
    bool DiplomaShown() const { return m_diplomaShown; }
    QVariant PracticeValue(const QString &field) const;
    void SetPracticeValue(const QString &field, const QVariant &value);
    QVariant DiplomaValue(const QString &field) const;
    void SetDiplomaValue(const QString &field, const QVariant &value);
    // The current line is bound to an exam sheet.
    bool LineOnSheet() const;

    // Commands and their rules.
    bool CanAddPlan() const;
    bool CanEditPlan() const;
    bool CanDeletePlan() const;
    bool CanAddRetake() const;
    bool CanAddTestList() const;
    bool CanDeleteDiscipline() const;
    bool CanMove(bool down) const;
    bool CanRenum() const;
    bool CanPrint() const;
    bool CanModifyMarks() const;

    void AddPlan();
    void EditPlan();
    void DeletePlan();
    void AddRetake();
    void DeleteDiscipline();
    void Move(bool down);
    void Renum();
    void Print();
    void PrintList();
    // The exam sheet wizard for the selected lines (the current one when none is selected);
    // refused with a notice while changes are pending, which the wizard would not see.
    void AddTestList();
    // The line numbers the wizard is started for.
    QList<int> TestListNumOrders() const;
    // The LISTNUM ellipsis: refused with a notice while changes are pending.
    void OpenTestList();

    // The plan dialog: shows the plan being added or edited and answers whether it ended with
    // OK. The window sets the dialog; tests set their own.
    std::function<bool(TPlan &plan)> ExecPlanDialog;
    // The rows selected in the grid; the window sets it.
    std::function<QList<int>()> SelectedLines;
    // The exam sheet wizard (STUDENTID, PLANID, line numbers); true when sheets were created.
    std::function<bool(const QVariant &studentId, int planId, const QList<int> &numOrders)>
            ExecTestListCreate;
    // The sheet window of a line (TESTLISTID, STUDENTID); true when it changed something.
    std::function<bool(const QVariant &testListId, const QVariant &studentId)> ExecTestList;

signals:
    // The plans were read again (the combo is filled anew) or the current plan changed.
    void PlansChanged();
    // The lines were read again or the current line changed; the panels may have changed.
    void MarksChanged();
    void LineChanged(int row);
    void CommandsChanged();

private:
    void openLists();
    void suggestPlan(TPlan &plan) const;
    void openPlans();
    void planDialog(TPlan &plan, const QString &journalText, const QString &action);
    void openMarks();
    void updatePanels();
    void journal(const QString &text, const QString &action, qint64 *id = nullptr);
    QString selectedList() const;
    QString currentPlanTitle(bool withFio) const;
    void written();
    void requireEdit() const;
    void postDetails();

    TMarkBook &m_card;
    std::unique_ptr<fb::Transaction> m_tran;
    std::unique_ptr<fb::DataSet> m_plans;
    std::unique_ptr<fb::DataSet> m_marks;
    std::unique_ptr<fb::DataSet> m_practice;
    std::unique_ptr<fb::DataSet> m_diploma;
    QList<Item> m_disciplines;
    QList<Item> m_types;
    QList<Item> m_forms;
    QHash<int, QString> m_allDisciplines;
    QHash<int, QString> m_disciplineTypeOf;
    struct MarkType
    {
        int id;
        QString name;
        QString applyTo;
        QVariant color;
        int ms5;
        int ms12;
    };
    QList<MarkType> m_markTypes;
    bool m_listsOpen = false;
    int m_rememberedPlan = 0;
    QVariant m_rememberedDiscipline;
    QVariant m_rememberedForm;
    bool m_practiceShown = false;
    bool m_diplomaShown = false;
    bool m_written = false;
};
