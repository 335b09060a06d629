/*
 * Assembles the credit-curricula window: the TfmPlanList base holds the curricula list over a
 * TBStudyPlans model, and this constructor adds the TfrStudyPlan content frame, the window actions
 * and their enabled rules. It also sets the model's DeliverEntry to open the delivery wizard as a
 * modal child of this window. Actions call the model's commands using the frame's current row.
 * They are refreshed whenever the frame's current row or the model's content changes. planEditable
 * tells the base which curriculum it may edit.
 */
#include "fmbstudyplans.h"

#include "fmbdelivermaster.h"
#include "frstudyplan.h"

#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>

TfmBStudyPlans::TfmBStudyPlans(IVelmApplication *application,
                               TVariantEntries *entries,
                               QWidget *parent)
    : TfmPlanList(std::make_unique<TBStudyPlans>(application, entries),
                  QStringLiteral("TfmBStudyPlans"),
                  LxTr("Учебные планы кредитной системы"),
                  parent)
{
    setObjectName(QStringLiteral("fmBStudyPlans"));
    TBStudyPlans &plans = Plans();
    // A new wizard is built on the stack for each delivery, and the delivery counts as done only
    // when the dialog is accepted.
    plans.DeliverEntry = [this, application, entries](qint64 studyPlanId) {
        TfmBDeliverMaster master(application, entries, this);
        master.Prepare(studyPlanId);
        return master.exec() == QDialog::Accepted;
    };
    m_frame = new TfrStudyPlan(plans, this);
    // Editing needs a curriculum that is not read only and whose content dataset is open.
    const auto editable = [this, &plans] { return !plans.ReadOnly() && plans.Items().isOpen(); };
    const auto focused = [this, editable] {
        // Edit and delete also need two or more content rows and a current row in the frame.
        return editable() && Plans().Items().rowCount() >= 2 && m_frame->CurrentRow() >= 0;
    };
    const auto listed = [&plans] { return plans.PlanCount() > 0; };
    Actions().Add({
            {"actStudyPlansCancelConfirmation",
             LxTrNoop("Отменить утверждение выделенных планов"),
             {},
             [this] { Plans().CancelConfirmation(SelectedPlanIds()); },
             [listed] {
                 // Cancelling a confirmation is guarded by the right of the confirm action;
                 // without DM the action stays disabled.
                 return listed() && DM && DM->HasRight(QStringLiteral("actStudyPlansConfirmPlan"));
             },
             false,
             false},
            {"actStudyPlansPrint",
             LxTrNoop("Печать выделенных планов"),
             QKeySequence(Qt::CTRL | Qt::Key_P),
             [this] { Plans().Print(SelectedPlanIds()); },
             listed,
             false,
             false},
            {"actSave",
             LxTrNoop("Сохранить"),
             QKeySequence(Qt::CTRL | Qt::Key_S),
             [this] { Plans().Save(); },
             [&plans] { return plans.ChangesPending(); },
             false,
             false},
            {"actCancel",
             LxTrNoop("Отменить"),
             QKeySequence(Qt::CTRL | Qt::Key_Z),
             [this] { Plans().CancelWithQuestion(); },
             [&plans] { return plans.ChangesPending(); },
             false,
             false},
            {"actAdd",
             LxTrNoop("Добавить"),
             QKeySequence(Qt::Key_Insert),
             [this] { Plans().AddVariant(); },
             editable,
             false,
             false},
            {"actEdit",
             LxTrNoop("Редактировать"),
             QKeySequence(Qt::Key_Return),
             [this] {
                 // The variant is noted before the replacement, which can change the rows. The
                 // frame then goes to the variant of the new current row, or back to the old
                 // variant when no row is current.
                 const qint64 old = Plans().VariantOfRow(m_frame->CurrentRow());
                 Plans().ReplaceVariant(m_frame->CurrentRow());
                 m_frame->GoToVariant(Plans().Items().currentRow() >= 0
                                              ? Plans().VariantOfRow(Plans().Items().currentRow())
                                              : old);
             },
             focused,
             false,
             false},
            {"actDelete",
             LxTrNoop("Удалить"),
             QKeySequence(Qt::CTRL | Qt::Key_Delete),
             [this] { Plans().RemoveVariant(m_frame->CurrentRow()); },
             focused,
             false,
             false},
            {"actMoveUp",
             LxTrNoop("Переместить вверх"),
             {},
             [] {},
             [] { return false; },
             false,
             false},
            {"actMoveDown",
             LxTrNoop("Переместить вниз"),
             {},
             [] {},
             [] { return false; },
             false,
             false},
            {"actExpandAll",
             LxTrNoop("Развернуть все"),
             {},
             [this] { m_frame->Tree()->expandAll(); },
             {},
             false,
             false},
            {"actCollapseAll",
             LxTrNoop("Свернуть все"),
             {},
             [this] { m_frame->Tree()->collapseAll(); },
             {},
             false,
             false},
    });
    // The icons come from the current style, so they follow the platform's look.
    QStyle *s = style();
    Action("actSave")->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    Action("actCancel")->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    Action("actAdd")->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    Action("actEdit")->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    Action("actDelete")->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    Action("actMoveUp")->setIcon(s->standardIcon(QStyle::SP_ArrowUp));
    Action("actMoveDown")->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    // The same actions are added to the frame's toolbar and to the tree widget itself.
    for (const char *name : {"actSave",
                             "actCancel",
                             "actAdd",
                             "actEdit",
                             "actDelete",
                             "actMoveUp",
                             "actMoveDown",
                             "actExpandAll",
                             "actCollapseAll"}) {
        m_frame->ToolBar()->addAction(Action(QString::fromLatin1(name)));
        m_frame->Tree()->addAction(Action(QString::fromLatin1(name)));
    }
    build(m_frame,
          {{}, "actStudyPlansPrint"},
          {"actStudyPlansCancelConfirmation", "actStudyPlansPrint"});
    // A change of the current row, or of the content, re-runs the base's refresh so that the
    // row-dependent actions follow.
    connect(m_frame, &TfrStudyPlan::CurrentChanged, this, [this] { refresh(); });
    connect(m_frame, &TfrStudyPlan::Activated, this, [this] {
        // Activating a row edits it only when Edit is enabled, so a read-only curriculum ignores
        // activation.
        if (Action("actEdit")->isEnabled())
            Action("actEdit")->trigger();
    });
    connect(&plans, &TBStudyPlans::ContentChanged, this, [this] { refresh(); });
}

TfmBStudyPlans::~TfmBStudyPlans() = default;

// True only when a curriculum is current, is not confirmed and has PACKAGEID 0. A confirmed one,
// or one with PACKAGEID 5, gives false. The StudyPlanEdit right is not tested here.
bool TfmBStudyPlans::planEditable() const
{
    const TBStudyPlans &plans = Plans();
    const int row = plans.CurrentPlan();
    return row >= 0 && !plans.PlanConfirmed(row)
           && plans.PlanValue(row, QStringLiteral("PACKAGEID")).toInt() == 0;
}
