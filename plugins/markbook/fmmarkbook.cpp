/*
 * Builds the record card window around a TMarkBook: a toolbar with save and cancel, a bold title,
 * and four tab pages. The tab order has to match TMarkBook::Page, because tab indices and pages
 * are cast into each other in both directions. The constructor gives the card hooks that open the
 * plan, exam sheet and sheet-creation dialogs modally over this window. It also connects the
 * card's signals so that Changed repaints through refresh, and m_switching mutes the tab and note
 * handlers while the window itself changes them. The data-events sink forwards register scrolling
 * to the card only between showEvent and hideEvent.
 */
#include "fmmarkbook.h"

#include "fmplan.h"
#include "fmtestlist.h"
#include "fmtestlistb.h"
#include "fmtestlistcreate.h"
#include "fmtestlistcreateb.h"
#include "frmarkbookb.h"
#include "frmarkbooktrad.h"
#include "markbookb.h"
#include "markbooktrad.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmfb/datasetmodel.h>
#include <velmlib/fieldutils.h>
#include <velmlib/gridutils.h>
#include <velmlib/windowactions.h>
#include <velmplugin/velmorivelmdataevents.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmdata.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Walks up the parent chain starting at window and returns true if card is window itself or any of
// its ancestors. Dialogs and message boxes parented to the card therefore count as its own. A null
// window returns false.
bool isOwnWindow(const QWidget *card, const QWidget *window)
{
    for (const QWidget *w = window; w; w = w->parentWidget())
        if (w == card)
            return true;
    return false;
}

} // namespace

TfmMarkBook::TfmMarkBook(IVelmApplication *application, QWidget *parent)
    : QMainWindow(parent, Qt::Tool)
    , m_card(std::make_unique<TMarkBook>(application))
    , m_sink(std::make_unique<TVelmorIVelmDataEvents>())
{
    setObjectName(QStringLiteral("TfmMarkBook"));
    setWindowTitle(TMarkBook::ModuleName());
    // Must run before the toolbar loop and before m_trad is built, because Action() looks names up
    // in m_actions and the traditional page takes *m_actions; buildActions creates it.
    buildActions();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    // Saving and dropping concern every page: they stay in view whichever page is shown.
    auto *top = new QHBoxLayout;
    auto *bar = new QToolBar(central);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The bar shows icons only, so each action's text is copied into its tooltip to keep the label
    // reachable on hover.
    for (const char *name : {"actMarkBookPost", "actMarkBookCancel"}) {
        bar->addAction(Action(name));
        Action(name)->setToolTip(Action(name)->text());
    }
    top->addWidget(bar);
    m_title = new QLabel(central);
    QFont font = m_title->font();
    font.setBold(true);
    // The title becomes 1.2 times its default size, for example 10 pt becomes 12 pt. This enlarged
    // font is also what sizes the window at the end of the constructor.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    m_title->setFont(font);
    top->addWidget(m_title, 1);
    layout->addLayout(top);
    m_pages = new QTabWidget(central);
    m_trad = new TfrMarkBook_Trad(m_card->Trad(), *m_actions, m_pages);
    m_pages->addTab(m_trad, LxTr("Успеваемость"));
    m_credit = new TfrMarkBook_B(m_card->ECTS(), m_pages);
    m_pages->addTab(m_credit, LxTr("Успеваемость (ECTS)"));
    m_orders = new QTableView(m_pages);
    // The model is parented to the grid and is deleted with it. refreshOrders binds it to the
    // card's Orders dataset again on every refresh.
    m_orders->setModel(new fb::DataSetModel(&m_card->Orders(), m_orders));
    m_orders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_orders->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_orders->verticalHeader()->hide();
    m_orders->horizontalHeader()->setStretchLastSection(true);
    m_pages->addTab(m_orders, LxTr("Приказы"));
    m_note = new QPlainTextEdit(m_pages);
    m_pages->addTab(m_note, LxTr("Примечание"));
    layout->addWidget(m_pages, 1);
    setCentralWidget(central);

    // The card never creates widgets itself. It calls these hooks, and each one runs its dialog
    // modally with this window as parent and returns the dialog's answer.
    m_card->Trad().ExecPlanDialog = [this](TPlan &plan) { return TfmPlan::Execute(plan, this); };
    m_card->Trad().ExecTestList = [this](const QVariant &testListId, const QVariant &studentId) {
        return TfmTestList::Execute(m_card->Application(), studentId, testListId, this);
    };
    m_card->Trad().ExecTestListCreate
            = [this](const QVariant &studentId, int planId, const QList<int> &numOrders) {
                  TMarkBook &card = *m_card;
                  return TfmTestListCreate::Execute(
                          card.Application(),
                          studentId,
                          planId,
                          numOrders,
                          [&card] {
                              return card.Data().GetSelectedList(QStringLiteral("STUDENTID"),
                                                                 QStringLiteral(","));
                          },
                          this);
              };
    m_card->ECTS().ExecTestList = [this](const QVariant &testListId, const QVariant &studentId) {
        return TfmTestList_B::Execute(m_card->Application(), studentId, testListId, this);
    };
    m_card->ECTS().ExecTestListCreate =
            [this](const QVariant &studentId, int studyPlanId, const QVariant &variantId) {
                // The variant id travels to the creation wizard as a string.
                return TfmTestListCreate_B::Execute(
                        m_card->Application(), studentId, studyPlanId, variantId.toString(), this);
            };
    connect(m_card.get(), &TMarkBook::Changed, this, &TfmMarkBook::refresh);
    connect(m_card.get(), &TMarkBook::ModifiedChanged, this, [this] { m_actions->Update(); });
    connect(m_card.get(), &TMarkBook::BringToFront, this, &TfmMarkBook::bringToFront);
    // Guarded by m_switching so that the tab change made in refresh does not call back into the
    // card. An index of -1 (no current tab) is ignored. A failure from SetActivePage is shown by
    // the card instead of escaping the signal handler.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_switching || index < 0)
            return;
        try {
            m_card->SetActivePage(TMarkBook::Page(index));
        } catch (const std::exception &error) {
            m_card->ShowError(ErrorMessage(error));
        }
    });
    connect(m_orders, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        fb::DataSet &orders = m_card->Orders();
        // A double click on an invalid index, on a closed dataset or past the dataset's last row
        // does nothing. Otherwise the clicked row's ORDERID goes to ShowOrder.
        if (!index.isValid() || !orders.isOpen() || index.row() >= orders.rowCount())
            return;
        m_card->ShowOrder(orders.value(index.row(), QStringLiteral("ORDERID")));
    });
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        if (m_switching)
            return;
        // When the card refuses the text, the memo is reset to the card's text under m_switching,
        // so that setPlainText does not re-enter this handler. The actions are updated either way
        // so Save and Cancel follow Modified.
        if (!m_card->SetNoteText(m_note->toPlainText())) {
            // Refused: the memo shows what the card holds.
            m_switching = true;
            m_note->setPlainText(m_card->NoteText());
            m_switching = false;
        }
        m_actions->Update();
    });

    m_sink->OnBeforeScroll = [this] { m_card->OnBeforeScroll(); };
    // Errors after a register move are logged instead of shown, because this runs from the
    // data-event callback.
    m_sink->OnAfterScroll = [this] {
        try {
            m_card->OnAfterScroll();
        } catch (const std::exception &error) {
            Log(ErrorMessage(error), elError);
        }
    };
    const QFontMetrics metrics(font);
    // The window is sized in units of the enlarged title font: 150 average characters wide and 38
    // lines high. With an 8 px character and a 20 px line that gives 1200 by 760 px.
    resize(metrics.averageCharWidth() * 150, metrics.height() * 38);
}

TfmMarkBook::~TfmMarkBook()
{
    // The sink's callbacks capture this, so they are cut off before the members that they reach
    // are destroyed.
    m_sink->Disconnect();
}

QAction *TfmMarkBook::Action(const QString &name) const
{
    return m_actions->Action(name);
}

void TfmMarkBook::buildActions()
{
    m_actions = new TWindowActions(this);
    // An action counts as permitted only when DM exists and grants the right named like the
    // action.
    m_actions->HasRight = [](const QString &name) { return DM && DM->HasRight(name); };
    TMarkBookTrad &trad = m_card->Trad();
    TMarkBook &card = *m_card;
    // The lambdas hold references to the card and its Trad part. Both are owned by m_card and live
    // as long as the window. Save and Cancel are enabled only while the card reports Modified.
    m_actions->Add({
            {"actMarkBookPost",
             LxTrNoop("Сохранить изменения"),
             QKeySequence(Qt::CTRL | Qt::Key_S),
             [this] { m_card->SaveChanges(); },
             [&card] { return card.Modified(); },
             false,
             false},
            {"actMarkBookCancel",
             LxTrNoop("Отменить изменения"),
             QKeySequence(Qt::CTRL | Qt::Key_Z),
             [this] { m_card->CancelChanges(true); },
             [&card] { return card.Modified(); },
             false,
             false},
            {"actMarkBookAddPlan",
             LxTrNoop("Добавить уч. план"),
             {},
             [&trad] { trad.AddPlan(); },
             [&trad] { return trad.CanAddPlan(); }},
            {"actMarkBookEditPlan",
             LxTrNoop("Редактировать параметры уч. плана"),
             {},
             [&trad] { trad.EditPlan(); },
             [&trad] { return trad.CanEditPlan(); }},
            {"actMarkBookDeletePlan",
             LxTrNoop("Удалить уч. план"),
             {},
             [&trad] { trad.DeletePlan(); },
             [&trad] { return trad.CanDeletePlan(); }},
            {"actMarkBookAddRetake",
             LxTrNoop("Добавить пересдачу"),
             {},
             [&trad] { trad.AddRetake(); },
             [&trad] { return trad.CanAddRetake(); }},
            {"actMarkBookAddTestList",
             LxTrNoop("Мастер создания экзаменационных ведомостей"),
             {},
             [&trad] { trad.AddTestList(); },
             [&trad] { return trad.CanAddTestList(); }},
            {"actMarkBookDeleteDiscipline",
             LxTrNoop("Удалить дисциплину"),
             QKeySequence(Qt::CTRL | Qt::Key_Delete),
             [&trad] { trad.DeleteDiscipline(); },
             [&trad] { return trad.CanDeleteDiscipline(); }},
            {"actMarkBookMoveDown",
             LxTrNoop("Переместить дисциплину вниз"),
             QKeySequence(Qt::CTRL | Qt::Key_Down),
             [&trad] { trad.Move(true); },
             [&trad] { return trad.CanMove(true); },
             false,
             false},
            {"actMarkBookMoveUp",
             LxTrNoop("Переместить дисциплину вверх"),
             QKeySequence(Qt::CTRL | Qt::Key_Up),
             [&trad] { trad.Move(false); },
             [&trad] { return trad.CanMove(false); },
             false,
             false},
            {"actMarkBookRenum",
             "",
             QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_N),
             [&trad] { trad.Renum(); },
             [&trad] { return trad.CanRenum(); },
             false,
             false},
            {"actMarkBookPrint",
             LxTrNoop("Семестровая выписка о выполнении учебного плана"),
             {},
             [&trad] { trad.Print(); },
             [&trad] { return trad.CanPrint(); }},
            {"actMarkBookPrintList",
             LxTrNoop("Зачётно-экзаменационный лист"),
             {},
             [&trad] { trad.PrintList(); },
             [&trad] { return trad.CanPrint(); }},
    });
    // Only these ten actions get a style icon. Renum, Print and PrintList stay without one.
    QStyle *s = style();
    Action("actMarkBookPost")->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    Action("actMarkBookCancel")->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    Action("actMarkBookAddPlan")->setIcon(s->standardIcon(QStyle::SP_FileDialogNewFolder));
    Action("actMarkBookEditPlan")->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    Action("actMarkBookDeletePlan")->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    Action("actMarkBookAddRetake")->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    Action("actMarkBookAddTestList")->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
    Action("actMarkBookDeleteDiscipline")->setIcon(s->standardIcon(QStyle::SP_DialogDiscardButton));
    Action("actMarkBookMoveDown")->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    Action("actMarkBookMoveUp")->setIcon(s->standardIcon(QStyle::SP_ArrowUp));
}

void TfmMarkBook::ShowCard()
{
    // The card is loaded before the window is raised.
    m_card->LoadCard();
    bringToFront();
}

void TfmMarkBook::refresh()
{
    m_title->setText(m_card->Title());
    // The title is red when SelectionMode is 2 and navy for any other value.
    m_title->setStyleSheet(m_card->SelectionMode() == 2 ? QStringLiteral("color: red")
                                                        : QStringLiteral("color: navy"));
    m_switching = true;
    m_pages->setCurrentIndex(int(m_card->ActivePage()));
    m_note->setPlainText(m_card->NoteText());
    // The note is read-only when the card cannot be edited or when SelectionMode is 0.
    m_note->setReadOnly(!m_card->CanEdit() || m_card->SelectionMode() == 0);
    m_switching = false;
    // Only the page the card reports as active is rebuilt on each refresh.
    if (m_card->ActivePage() == TMarkBook::pgTrad)
        m_trad->Refresh();
    if (m_card->ActivePage() == TMarkBook::pgECTS)
        m_credit->Refresh();
    if (m_card->ActivePage() == TMarkBook::pgOrders)
        refreshOrders();
    m_actions->Update();
}

void TfmMarkBook::refreshOrders()
{
    auto *model = static_cast<fb::DataSetModel *>(m_orders->model());
    model->setDataSet(&m_card->Orders());
    const QStringList captions{LxTr("Код"),
                               LxTr("№ приказа"),
                               LxTr("Дата приказа"),
                               LxTr("Дата начала"),
                               LxTr("Основание")};
    // Captions go to at most as many columns as the model has. For example, with 3 columns only
    // the first three captions are set.
    for (int column = 0; column < captions.size() && column < model->columnCount(); ++column)
        model->setHeaderData(column, Qt::Horizontal, captions.at(column));
    // Column 0 holds the code, which stays hidden.
    m_orders->setColumnHidden(0, true);
    if (FieldsRepLoaded())
        ApplyGridRepository(m_orders, FieldsRep(), QStringLiteral("MarkBook_"));
}

void TfmMarkBook::bringToFront()
{
    if (!isVisible())
        show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TfmMarkBook::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Ties the native window to the owner's window so that it stacks above the owner. This is done
    // only when both native handles exist, which they do once each widget has been shown.
    if (m_owner && m_owner->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(m_owner->windowHandle());
    try {
        // The sink follows the register only while the card is visible. An LxError while
        // connecting is logged and the window still shows.
        if (IVelmData *data = m_card->Application() ? m_card->Application()->Data() : nullptr)
            m_sink->Connect(data);
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}

void TfmMarkBook::hideEvent(QHideEvent *event)
{
    // Disconnected before the base handler, so a hidden card no longer reacts to register moves.
    m_sink->Disconnect();
    QMainWindow::hideEvent(event);
}

void TfmMarkBook::closeEvent(QCloseEvent *event)
{
    // A false from CheckSaveChanges, the caller's refusal to leave, keeps the window open by
    // ignoring the event.
    if (!m_card->CheckSaveChanges(true)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfmMarkBook::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        QTimer::singleShot(0, this, &TfmMarkBook::askOnDeactivation);
}

void TfmMarkBook::askOnDeactivation()
{
    // Only when another window of the program takes the focus: not for the card's own
    // dialogs and questions, not while the card is asking already.
    QWidget *active = QApplication::activeWindow();
    if (!isVisible() || isActiveWindow() || !active || isOwnWindow(this, active)
        || QApplication::activeModalWidget() || !m_card->Modified())
        return;
    // Reached only while the card still holds changes, is visible and inactive, and the active
    // window is another non-modal window of the program.
    m_card->CheckSaveChanges(true);
}
