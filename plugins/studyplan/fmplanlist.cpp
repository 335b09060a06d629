/*
 * Main window for a list of curricula driven by a TPlanList. The left side holds the filters and
 * the plan grid; the right side holds the current plan's read-only header above a content widget
 * supplied by the caller. The constructor only creates the actions and the filter timer. build
 * must then be called with the content, and the first ShowWindow clears m_creating and applies the
 * filter, which opens the plans. Filter edits go through SaveQuestion and a 500 ms single-shot
 * timer before reaching applyFilter. The PlansChanged and CurrentPlanChanged signals of TPlanList
 * bring the grid, the header and the action states up to date. m_placing marks control changes
 * made by code so that the grid and filter handlers ignore them. Window layout and the applied
 * filter are kept under m_section in the application's XML settings.
 */
#include "fmplanlist.h"

#include "fmplanconfirm.h"
#include "fmplaninfo.h"
#include "planslistmodel.h"

#include <lxlib/lxerror.h>
#include <lxlib/lximagelist.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmlib/fieldutils.h>
#include <velmlib/gridutils.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Prefix of this grid's entries in the fields repository applied in build.
const QString RepositoryPrefix = QStringLiteral("StudyPlan_");
// Milliseconds between the last filter edit and the reopening of the list.
constexpr int FilterDelay = 500;

// True when window is other itself or one of its parents, so dialogs parented to the window count
// as its own.
bool isOwnWindow(const QWidget *window, const QWidget *other)
{
    for (const QWidget *w = other; w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}

// An empty control is no condition.
QVariant comboValue(const QComboBox *box)
{
    // Each combo starts with an empty item, so empty text means no condition; otherwise the result
    // is the item's data, e.g. the semester item "3" gives 3.
    return box->currentText().isEmpty() ? QVariant() : box->currentData();
}

} // namespace

TfmPlanList::TfmPlanList(std::unique_ptr<TPlanList> list,
                         const QString &settingsSection,
                         const QString &title,
                         QWidget *parent)
    : QMainWindow(parent)
    , m_list(std::move(list))
    , m_section(settingsSection)
{
    setWindowTitle(title);
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
    m_filterTimer = new QTimer(this);
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(FilterDelay);
    connect(m_filterTimer, &QTimer::timeout, this, &TfmPlanList::applyFilter);
    buildActions();
}

TfmPlanList::~TfmPlanList() = default;

QAction *TfmPlanList::Action(const QString &name) const
{
    return m_actions->Action(name);
}

void TfmPlanList::buildActions()
{
    m_actions = new TWindowActions(this);
    // Every action is enabled only when DM exists and grants the right named after the action.
    m_actions->HasRight = [](const QString &name) { return DM && DM->HasRight(name); };
    m_actions->ShowError = [this](const QString &message) {
        if (ShowError)
            ShowError(message);
    };
    TPlanList &plans = *m_list;
    // Captures the TPlanList by reference; m_list keeps it alive as long as the window.
    const auto listed = [&plans] { return plans.PlanCount() > 0; };
    m_actions->Add({
            {"actStudyPlansNewPlan",
             LxTrNoop("Создать учебный план"),
             {},
             [this] { newPlan(); },
             [&plans] { return plans.PlansOpen(); }},
            {"actStudyPlansEditPlan",
             LxTrNoop("Редактировать параметры учебного плана"),
             {},
             [this] { editPlan(); },
             [this] { return planEditable(); }},
            {"actStudyPlansDeletePlan",
             LxTrNoop("Удалить учебный план"),
             {},
             [this] {
                 endEdit();
                 m_list->DeletePlan();
             },
             [this] { return planEditable(); }},
            {"actStudyPlansCopyPlan",
             LxTrNoop("Копировать выделенные планы"),
             {},
             [this] {
                 // Copy takes the ids of every selected row, not only the current one.
                 m_list->CopyPlans(SelectedPlanIds());
                 refresh();
             },
             listed},
            {"actStudyPlansPastePlan",
             LxTrNoop("Вставить планы"),
             {},
             [this] {
                 endEdit();
                 m_list->PastePlans();
             },
             [&plans] { return plans.CanPaste(); }},
            {"actStudyPlansConfirmPlan",
             LxTrNoop("Утверждение учебного плана"),
             {},
             [this] { confirmPlan(); },
             [&plans] {
                 // Confirmation is offered only when the current plan is not yet confirmed.
                 return plans.PlanCount() > 0 && !plans.PlanConfirmed(plans.CurrentPlan());
             }},
            {"actStudyPlansDeliverPlan",
             LxTrNoop("Разнесение учебного плана"),
             {},
             [this] {
                 endEdit();
                 m_list->DeliverPlan();
             },
             [this, &plans] {
                 // Delivery needs a confirmed current plan, so it and confirmation are never
                 // enabled for the same plan at once.
                 return canDeliver() && plans.PlanCount() > 0
                        && plans.PlanConfirmed(plans.CurrentPlan());
             }},
            {"actStudyPlansExport",
             LxTrNoop("Экспорт"),
             {},
             [this] {
                 endEdit();
                 m_list->Export();
             },
             listed},
    });
    QStyle *s = style();
    const auto image = [](int index) {
        // Without DM or its image list, the action gets an empty icon.
        return DM && DM->ilImages() ? DM->ilImages()->icon(index) : QIcon();
    };
    Action("actStudyPlansNewPlan")->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    Action("actStudyPlansEditPlan")->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    Action("actStudyPlansDeletePlan")->setIcon(image(10));
    Action("actStudyPlansCopyPlan")->setIcon(image(15));
    Action("actStudyPlansPastePlan")->setIcon(s->standardIcon(QStyle::SP_DialogApplyButton));
    Action("actStudyPlansConfirmPlan")->setIcon(image(26));
    Action("actStudyPlansDeliverPlan")->setIcon(image(24));
    Action("actStudyPlansExport")->setIcon(image(32));
}

QWidget *TfmPlanList::buildFilters()
{
    auto *box = new QGroupBox(LxTr("Фильтр"), this);
    auto *form = new QFormLayout(box);
    const auto withClear
            = [this,
               form](const QString &caption, QWidget *control, const std::function<void()> &clear) {
                  auto *row = new QHBoxLayout;
                  row->setContentsMargins(0, 0, 0, 0);
                  row->addWidget(control, 1);
                  auto *button = new QToolButton(this);
                  button->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
                  button->setToolTip(LxTr("Очистить"));
                  button->setAutoRaise(true);
                  connect(button, &QToolButton::clicked, this, clear);
                  row->addWidget(button);
                  form->addRow(caption, row);
              };
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("cbEduYear"));
    m_semester = new QComboBox(this);
    m_semester->setObjectName(QStringLiteral("cbSemester"));
    m_speciality = new QComboBox(this);
    m_speciality->setObjectName(QStringLiteral("cbSpeciality"));
    // The box is sized for 12 characters so that long names do not widen the filter panel; the
    // drop-down width is set separately in loadSettings.
    m_speciality->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_speciality->setMinimumContentsLength(12);
    m_stream = new QLineEdit(this);
    m_stream->setObjectName(QStringLiteral("edStream"));
    // Only whole numbers from 0 to 32767 can be entered; an empty field is allowed and means no
    // stream.
    m_stream->setValidator(new QIntValidator(0, 32767, m_stream));
    withClear(LxTr("Учебный год"), m_year, [this] { m_year->setCurrentIndex(0); });
    withClear(LxTr("Семестр"), m_semester, [this] { m_semester->setCurrentIndex(0); });
    withClear(LxTr("Специальность"), m_speciality, [this] { m_speciality->setCurrentIndex(0); });
    withClear(LxTr("Поток"), m_stream, [this] { m_stream->clear(); });
    // Every change of any filter control goes to filterChanged, which debounces it.
    for (QComboBox *combo : {m_year, m_semester, m_speciality})
        connect(combo, &QComboBox::currentIndexChanged, this, &TfmPlanList::filterChanged);
    connect(m_stream, &QLineEdit::textChanged, this, &TfmPlanList::filterChanged);
    return box;
}

QWidget *TfmPlanList::buildHeader()
{
    auto *box = new QGroupBox(LxTr("Учебный план"), this);
    auto *grid = new QGridLayout(box);
    const auto field = [this](QLineEdit *&edit, const char *name) {
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        // Click focus only, so tabbing skips the read-only header fields.
        edit->setFocusPolicy(Qt::ClickFocus);
        return edit;
    };
    grid->addWidget(new QLabel(LxTr("Учебный год"), this), 0, 0);
    grid->addWidget(field(m_headerYear, "edHeaderEduYear"), 0, 1);
    grid->addWidget(new QLabel(LxTr("Семестр"), this), 0, 2);
    grid->addWidget(field(m_headerSemester, "edHeaderSemester"), 0, 3);
    grid->addWidget(new QLabel(LxTr("Поток"), this), 0, 4);
    grid->addWidget(field(m_headerStream, "edHeaderStream"), 0, 5);
    grid->addWidget(new QLabel(LxTr("Специальность"), this), 1, 0);
    grid->addWidget(field(m_headerSpeciality, "edHeaderSpeciality"), 1, 1, 1, 5);
    grid->addWidget(new QLabel(LxTr("Дополнительно"), this), 2, 0);
    grid->addWidget(field(m_headerAbout, "edHeaderAbout"), 2, 1, 1, 5);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(5, 1);
    return box;
}

void TfmPlanList::build(QWidget *content,
                        const QStringList &contentActions,
                        const QStringList &listMenuExtra)
{
    auto *bar = addToolBar(windowTitle());
    bar->setObjectName(QStringLiteral("tbStudyPlans"));
    bar->setMovable(false);
    // Empty names become toolbar separators.
    QStringList names = {"actStudyPlansNewPlan",
                         "actStudyPlansEditPlan",
                         "actStudyPlansDeletePlan",
                         {},
                         "actStudyPlansCopyPlan",
                         "actStudyPlansPastePlan",
                         {},
                         "actStudyPlansConfirmPlan",
                         "actStudyPlansDeliverPlan",
                         {},
                         "actStudyPlansExport"};
    // The caller's actions go after Export; empty names among them also become separators, and
    // names with no action are skipped.
    names += contentActions;
    for (const QString &name : std::as_const(names)) {
        if (name.isEmpty())
            bar->addSeparator();
        else if (QAction *action = Action(name))
            bar->addAction(action);
    }

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("spStudyPlans"));
    auto *left = new QWidget(m_splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(buildFilters());
    m_planGrid = new QTableView(left);
    m_planGrid->setObjectName(QStringLiteral("grStudyPlans"));
    m_planModel = new TPlansListModel(*m_list, m_planGrid);
    m_planGrid->setModel(m_planModel);
    m_planGrid->verticalHeader()->hide();
    m_planGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_planGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_planGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_planGrid->horizontalHeader()->setStretchLastSection(true);
    m_planGrid->setWordWrap(false);
    // Widths follow the font: the year column gets room for 9 average characters and the semester
    // column for 6, while the status column is a fixed 24 pixels.
    const int chars = fontMetrics().averageCharWidth();
    m_planGrid->setColumnWidth(TPlansListModel::colStatus, 24);
    m_planGrid->setColumnWidth(TPlansListModel::colYear, 9 * chars);
    m_planGrid->setColumnWidth(TPlansListModel::colSemester, 6 * chars);
    // The context menu shows the actions added to the grid, with the caller's extras last.
    m_planGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    QStringList menu = {"actStudyPlansEditPlan",
                        "actStudyPlansNewPlan",
                        "actStudyPlansDeletePlan",
                        "actStudyPlansCopyPlan",
                        "actStudyPlansPastePlan",
                        "actStudyPlansConfirmPlan",
                        "actStudyPlansDeliverPlan",
                        "actStudyPlansExport"};
    menu += listMenuExtra;
    for (const QString &name : std::as_const(menu))
        if (QAction *action = Action(name))
            m_planGrid->addAction(action);
    leftLayout->addWidget(m_planGrid, 1);

    auto *right = new QWidget(m_splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(buildHeader());
    // The content widget is reparented into the right pane, which then owns it.
    content->setParent(right);
    rightLayout->addWidget(content, 1);
    m_splitter->addWidget(left);
    m_splitter->addWidget(right);
    m_splitter->setStretchFactor(1, 1);
    // Initial split, which loadSettings may replace with a saved one; the right pane takes any
    // extra width.
    m_splitter->setSizes({360, 900});
    setCentralWidget(m_splitter);

    // A move of the grid's current row reaches planChosen, which asks TPlanList to switch plans.
    connect(m_planGrid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            &TfmPlanList::planChosen);
    connect(m_planGrid, &QTableView::doubleClicked, this, [this] {
        // A double-click edits only when the edit action is enabled, so rights and editability
        // still apply.
        if (Action("actStudyPlansEditPlan")->isEnabled())
            Action("actStudyPlansEditPlan")->trigger();
    });
    connect(m_list.get(), &TPlanList::PlansChanged, this, [this] {
        // After the list is reopened, the grid's selection is put back on the row that TPlanList
        // now reports as current.
        setCurrentPlanRow(m_list->CurrentPlan());
        refresh();
    });
    connect(m_list.get(), &TPlanList::CurrentPlanChanged, this, &TfmPlanList::showPlan);
    resize(1280, 720);
    // Filters are filled before loadSettings so that showFilter can find the saved keys among the
    // items.
    fillFilters();
    // The repository's column layout is applied first and the saved header state afterwards, so
    // the user's own layout takes effect last.
    if (FieldsRepLoaded())
        ApplyGridRepository(m_planGrid, FieldsRep(), RepositoryPrefix);
    loadSettings();
}

void TfmPlanList::fillFilters()
{
    // Set while the combos are filled, so adding items does not reach filterChanged.
    m_placing = true;
    m_year->addItem(QString());
    for (const TPlanList::GuideItem &year : m_list->Years())
        m_year->addItem(year.name, year.key);
    m_semester->addItem(QString());
    for (int semester = 1; semester <= 12; ++semester)
        m_semester->addItem(QString::number(semester), semester);
    m_speciality->addItem(QString());
    for (const TPlanList::GuideItem &item : m_list->Specialities())
        m_speciality->addItem(item.code.isEmpty() ? item.name
                                                  : item.code + QLatin1Char(' ') + item.name,
                              item.key);
    m_placing = false;
}

TPlanList::Filter TfmPlanList::typedFilter() const
{
    TPlanList::Filter filter;
    filter.eduYear = comboValue(m_year);
    filter.semester = comboValue(m_semester);
    filter.specialityId = comboValue(m_speciality);
    if (!m_stream->text().trimmed().isEmpty())
        filter.stream = m_stream->text().trimmed().toInt();
    return filter;
}

void TfmPlanList::showFilter(const TPlanList::Filter &filter)
{
    // Setting the filter by code must not start another save question or timer.
    m_placing = true;
    const auto select = [](QComboBox *box, const QVariant &value) {
        box->setCurrentIndex(value.isNull() ? 0 : qMax(0, box->findData(value)));
    };
    select(m_year, filter.eduYear);
    select(m_semester, filter.semester);
    select(m_speciality, filter.specialityId);
    m_stream->setText(filter.stream.isNull() ? QString() : filter.stream.toString());
    m_placing = false;
}

void TfmPlanList::filterChanged()
{
    // Changes are ignored while the window is being created and while code sets the controls.
    if (m_creating || m_placing)
        return;
    endEdit();
    if (!SaveQuestion()) {
        // The list and the current curriculum stay as they were, and so does the filter.
        m_filterTimer->stop();
        // The controls are put back under m_placing, so this fires no further filterChanged.
        showFilter(m_list->CurrentFilter());
        return;
    }
    // The single-shot timer restarts on every edit, so only the last edit of a burst reopens the
    // list, 500 ms after it.
    m_filterTimer->start();
}

void TfmPlanList::applyFilter()
{
    m_filterTimer->stop();
    run([this] {
        const TPlanList::Filter filter = typedFilter();
        // With a year or semester chosen, every listed plan shares that value, so its column is
        // hidden.
        m_planGrid->setColumnHidden(TPlansListModel::colYear, !filter.eduYear.isNull());
        m_planGrid->setColumnHidden(TPlansListModel::colSemester, !filter.semester.isNull());
        // The current plan's id is passed so that TPlanList can keep that plan current in the new
        // list.
        m_list->OpenPlans(filter, m_list->CurrentPlanId());
    });
}

void TfmPlanList::ShowWindow()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    // Only the first showing opens the list; later calls just bring the window to the front.
    if (!m_shown) {
        m_shown = true;
        m_creating = false;
        applyFilter();
    }
}

void TfmPlanList::setCurrentPlanRow(int row)
{
    // Out-of-range rows, such as -1 for an empty list, leave the grid as it is.
    if (row < 0 || row >= m_planModel->rowCount())
        return;
    // Guarded so that this move of the grid's current row is not taken for a user's choice in
    // planChosen.
    m_placing = true;
    m_planGrid->setCurrentIndex(m_planModel->index(row, TPlansListModel::colTitle));
    m_planGrid->selectRow(row);
    m_placing = false;
}

void TfmPlanList::planChosen()
{
    if (m_placing)
        return;
    const QModelIndex index = m_planGrid->currentIndex();
    // Nothing to do when the grid already agrees with TPlanList.
    if (!index.isValid() || index.row() == m_list->CurrentPlan())
        return;
    endEdit();
    bool moved = false;
    // SetCurrentPlan can refuse or throw; in both cases moved stays false.
    run([&] { moved = m_list->SetCurrentPlan(index.row()); });
    if (!moved) {
        // The grid goes back to the plan TPlanList kept, and the window is raised because a
        // question may have taken the focus.
        setCurrentPlanRow(m_list->CurrentPlan());
        raise();
        activateWindow();
    }
}

void TfmPlanList::showPlan()
{
    const int row = m_list->CurrentPlan();
    m_headerYear->setText(m_list->PlanValue(row, QStringLiteral("EDUYEARSTR")).toString());
    m_headerSemester->setText(m_list->PlanValue(row, QStringLiteral("SEMESTER")).toString());
    m_headerSpeciality->setText(m_list->PlanValue(row, QStringLiteral("SPECIALITY")).toString());
    m_headerStream->setText(m_list->PlanValue(row, QStringLiteral("STREAM")).toString());
    m_headerAbout->setText(m_list->PlanValue(row, QStringLiteral("ABOUT")).toString());
    // Moves the grid only when the change came from TPlanList rather than from the grid itself.
    if (m_planGrid->currentIndex().row() != row)
        setCurrentPlanRow(row);
    refresh();
}

void TfmPlanList::refresh()
{
    m_actions->Update();
}

void TfmPlanList::run(const std::function<void()> &work)
{
    try {
        // Any std::exception is logged and shown, and the actions are updated afterwards in either
        // case.
        work();
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elAppException);
        if (ShowError)
            ShowError(message);
    }
    refresh();
}

bool TfmPlanList::SaveQuestion()
{
    endEdit();
    bool answered = false;
    try {
        answered = m_list->SaveQuestion();
    } catch (const std::exception &error) {
        raise();
        activateWindow();
        const QString message = ErrorMessage(error);
        Log(message, elAppException);
        if (ShowError)
            ShowError(message);
        // A failure to ask or to save counts as a refusal, so callers keep the current state.
        return false;
    }
    // When the user refused, the window is brought forward so they see where the question came
    // from.
    if (!answered) {
        raise();
        activateWindow();
    }
    refresh();
    return answered;
}

void TfmPlanList::newPlan()
{
    endEdit();
    // The list is read again afterwards, which would drop unsaved changes.
    if (!SaveQuestion())
        return;
    TfmPlanInfo dialog(this, m_list->Tables());
    dialog.ShowError = ShowError;
    dialog.OpenNew(m_list->CurrentFilter());
    if (dialog.exec() == QDialog::Accepted)
        m_list->ReopenPlans(dialog.PlanId());
}

void TfmPlanList::editPlan()
{
    endEdit();
    const QVariant id = m_list->CurrentPlanId();
    if (id.isNull())
        return;
    TfmPlanInfo dialog(this, m_list->Tables());
    dialog.ShowError = ShowError;
    dialog.OpenEdit(id.toLongLong());
    // Only the current row is read again after its header changed.
    if (dialog.exec() == QDialog::Accepted)
        m_list->RefreshCurrentPlan();
}

void TfmPlanList::confirmPlan()
{
    endEdit();
    const QVariant id = m_list->CurrentPlanId();
    if (id.isNull())
        return;
    TfmPlanConfirm dialog(this, m_list->Tables());
    dialog.ShowError = ShowError;
    dialog.Open(id.toLongLong());
    if (dialog.exec() == QDialog::Accepted)
        m_list->RefreshCurrentPlan();
}

QList<qint64> TfmPlanList::SelectedPlanIds() const
{
    QList<qint64> ids;
    // With no plans listed, nothing is read from the grid.
    if (m_list->PlanCount() == 0)
        return ids;
    for (int row : GetSelectedRows(m_planGrid))
        ids << m_list->PlanValue(row, m_list->Tables().Key).toLongLong();
    return ids;
}

void TfmPlanList::closeEvent(QCloseEvent *event)
{
    // Refusing to save keeps the window open and its settings unsaved.
    if (!SaveQuestion()) {
        event->ignore();
        return;
    }
    saveSettings();
    QMainWindow::closeEvent(event);
}

void TfmPlanList::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Deactivation is handled on a zero-delay timer, after the event, so that
    // QApplication::activeWindow then names the window that took the focus. m_asking stops the
    // activation changes of a question already open from queuing another.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && !m_asking)
        QTimer::singleShot(0, this, &TfmPlanList::askOnDeactivation);
}

void TfmPlanList::askOnDeactivation()
{
    // Asked when another window of the program takes the focus: not for the window's own
    // dialogs and questions, nor when the user switches to another program.
    QWidget *active = QApplication::activeWindow();
    // Skipped when a question is already open, when the window is hidden or has the focus back, or
    // when nothing is unsaved. Also skipped when focus left the program, so there is no active
    // window, or went to one of the window's own windows or to a modal widget.
    if (m_asking || !isVisible() || isActiveWindow() || !active || isOwnWindow(this, active)
        || QApplication::activeModalWidget() || !m_list->ChangesPending())
        return;
    m_asking = true;
    SaveQuestion();
    m_asking = false;
}

void TfmPlanList::loadSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        const auto bytes = [&](const QString &name) {
            // Binary states are stored as Base64 text; a missing entry yields an empty array and
            // leaves that part at its built defaults.
            return QByteArray::fromBase64(settings.ReadString(m_section, name, {}).toLatin1());
        };
        const QByteArray geometry = bytes(QStringLiteral("Geometry"));
        if (!geometry.isEmpty())
            restoreGeometry(geometry);
        const QByteArray splitter = bytes(QStringLiteral("Splitter"));
        if (!splitter.isEmpty())
            m_splitter->restoreState(splitter);
        const QByteArray plans = bytes(QStringLiteral("PlansGrid"));
        if (!plans.isEmpty())
            m_planGrid->horizontalHeader()->restoreState(plans);
        m_speciality->view()->setMinimumWidth(
                settings.ReadInteger(m_section, QStringLiteral("SpecialityDropDownWidth"), 420));
        m_speciality->setMaxVisibleItems(
                settings.ReadInteger(m_section, QStringLiteral("SpecialityDropDownRows"), 15));
        const auto value = [&](const QString &name) {
            const QString text = settings.ReadString(m_section, name, {});
            // Filter keys are stored as text; an empty entry means no condition, and text that is
            // not a number gives 0.
            return text.isEmpty() ? QVariant() : QVariant(text.toInt());
        };
        TPlanList::Filter filter;
        filter.eduYear = value(QStringLiteral("EduYear"));
        filter.semester = value(QStringLiteral("Semester"));
        filter.specialityId = value(QStringLiteral("Speciality"));
        filter.stream = value(QStringLiteral("Stream"));
        // Only the controls are set here; the list is opened with this filter when ShowWindow
        // first calls applyFilter, which reads it back through typedFilter.
        showFilter(filter);
        // Reads further settings from the same section, inside the same try.
        loadMoreSettings(settings);
    } catch (const LxError &error) {
        // A read error is logged, and the window keeps whatever was restored before it.
        Log(error.message(), elError);
    }
}

void TfmPlanList::saveSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        const auto bytes = [&](const QString &name, const QByteArray &data) {
            settings.WriteString(m_section, name, QString::fromLatin1(data.toBase64()));
        };
        bytes(QStringLiteral("Geometry"), saveGeometry());
        bytes(QStringLiteral("Splitter"), m_splitter->saveState());
        bytes(QStringLiteral("PlansGrid"), m_planGrid->horizontalHeader()->saveState());
        settings.WriteInteger(m_section,
                              QStringLiteral("SpecialityDropDownWidth"),
                              m_speciality->view()->minimumWidth());
        settings.WriteInteger(m_section,
                              QStringLiteral("SpecialityDropDownRows"),
                              m_speciality->maxVisibleItems());
        // Saved from the filter last applied to the list, so text typed less than 500 ms before
        // closing is not kept.
        const TPlanList::Filter filter = m_list->CurrentFilter();
        const auto value = [&](const QString &name, const QVariant &v) {
            // Null keys are written as empty strings, which loadSettings reads back as no
            // condition.
            settings.WriteString(m_section, name, v.isNull() ? QString() : v.toString());
        };
        value(QStringLiteral("EduYear"), filter.eduYear);
        value(QStringLiteral("Semester"), filter.semester);
        value(QStringLiteral("Speciality"), filter.specialityId);
        value(QStringLiteral("Stream"), filter.stream);
        saveMoreSettings(settings);
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}
