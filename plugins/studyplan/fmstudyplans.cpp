#include "fmstudyplans.h"

#include "fmplanconfirm.h"
#include "fmplaninfo.h"
#include "guidedelegate.h"
#include "linesmodel.h"
#include "planslistmodel.h"

#include <lxlib/lxerror.h>
#include <lxlib/lximagelist.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmlib/fieldutils.h>
#include <velmlib/gridfooter.h>
#include <velmlib/gridutils.h>
#include <velmlib/windowactions.h>

#include <QAbstractItemDelegate>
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
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString SettingsSection = QStringLiteral("TfmStudyPlans");
const QString RepositoryPrefix = QStringLiteral("StudyPlan_");
constexpr int FilterDelay = 500;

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
    return box->currentText().isEmpty() ? QVariant() : box->currentData();
}

} // namespace

TfmStudyPlans::TfmStudyPlans(IVelmApplication *application, QWidget *parent)
    : QMainWindow(parent)
    , m_plans(std::make_unique<TStudyPlans>(application))
{
    setObjectName(QStringLiteral("fmStudyPlans"));
    setWindowTitle(LxTr("Учебные планы"));
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
    m_filterTimer = new QTimer(this);
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(FilterDelay);
    connect(m_filterTimer, &QTimer::timeout, this, &TfmStudyPlans::applyFilter);
    buildActions();
    buildUserInterface();
    fillFilters();
    if (FieldsRepLoaded()) {
        ApplyGridRepository(m_planGrid, FieldsRep(), RepositoryPrefix);
        ApplyGridRepository(m_lineGrid, FieldsRep(), RepositoryPrefix);
    }
    connect(m_plans.get(), &TStudyPlans::PlansChanged, this, [this] {
        setCurrentPlanRow(m_plans->CurrentPlan());
        refresh();
    });
    connect(m_plans.get(), &TStudyPlans::CurrentPlanChanged, this, &TfmStudyPlans::showPlan);
    connect(m_plans.get(), &TStudyPlans::LinesChanged, this, [this] {
        if (!m_lineGrid->currentIndex().isValid() || currentLine() != m_plans->CurrentLine())
            setCurrentLine(qMax(0, m_plans->CurrentLine()));
        showPractice();
        refresh();
    });
    connect(m_plans.get(), &TStudyPlans::LineChanged, this, [this] {
        showPractice();
        refresh();
    });
    loadSettings();
}

TfmStudyPlans::~TfmStudyPlans() = default;

QAction *TfmStudyPlans::Action(const QString &name) const
{
    return m_actions->Action(name);
}

void TfmStudyPlans::buildActions()
{
    m_actions = new TWindowActions(this);
    m_actions->HasRight = [](const QString &name) { return DM && DM->HasRight(name); };
    m_actions->ShowError = [this](const QString &message) {
        if (ShowError)
            ShowError(message);
    };
    TStudyPlans &plans = *m_plans;
    const auto listed = [&plans] { return plans.PlanCount() > 0; };
    const auto changes = [&plans] { return plans.ChangesPending(); };
    m_actions->Add({
            {"actStudyPlansNewPlan",
             "Создать учебный план",
             {},
             [this] { newPlan(); },
             [&plans] { return plans.PlansOpen(); }},
            {"actStudyPlansEditPlan",
             "Редактировать параметры учебного плана",
             {},
             [this] { editPlan(); },
             listed},
            {"actStudyPlansDeletePlan",
             "Удалить учебный план",
             {},
             [this] {
                 endEdit();
                 m_plans->DeletePlan();
             },
             listed},
            {"actStudyPlansCopyPlan",
             "Копировать выделенные планы",
             {},
             [this] {
                 m_plans->CopyPlans(SelectedPlanIds());
                 refresh();
             },
             listed},
            {"actStudyPlansPastePlan",
             "Вставить планы",
             {},
             [this] {
                 endEdit();
                 m_plans->PastePlans();
             },
             [&plans] { return plans.CanPaste(); }},
            {"actStudyPlansConfirmPlan",
             "Утверждение учебного плана",
             {},
             [this] { confirmPlan(); },
             [&plans] {
                 return plans.PlanCount() > 0 && !plans.PlanConfirmed(plans.CurrentPlan());
             }},
            {"actStudyPlansDeliverPlan",
             "Разнесение учебного плана",
             {},
             [this] {
                 endEdit();
                 m_plans->DeliverPlan();
             },
             [&plans] {
                 return bool(TStudyPlans::DeliverEntry) && plans.PlanCount() > 0
                        && plans.PlanConfirmed(plans.CurrentPlan());
             }},
            {"actStudyPlansExport",
             "Экспорт",
             {},
             [this] {
                 endEdit();
                 m_plans->Export();
             },
             listed},
            {"actStudyPlansImport",
             "Импорт учебных планов",
             {},
             [this] {
                 endEdit();
                 m_plans->Import();
             },
             [] { return bool(TStudyPlans::ImportEntry); }},
            {"actStudyPlansPost",
             "Сохранить изменения",
             QKeySequence(Qt::CTRL | Qt::Key_S),
             [this] {
                 endEdit();
                 m_plans->Save();
             },
             changes},
            {"actStudyPlansCancel",
             "Отменить изменения",
             QKeySequence(Qt::CTRL | Qt::Key_Z),
             [this] {
                 m_lineGrid->closePersistentEditor(m_lineGrid->currentIndex());
                 endEdit();
                 if (m_plans->Confirm(LxTr("Вы действительно хотите отменить все изменения?")))
                     m_plans->CancelChanges();
             },
             changes},
            {"actStudyPlansAppendDiscipline",
             "Добавить дисциплину",
             QKeySequence(Qt::Key_Insert),
             [this] { appendLine(); },
             [&plans] { return plans.CanEditLines(); },
             false,
             false},
            {"actStudyPlansDeleteDiscipline",
             "Удалить дисциплину",
             QKeySequence(Qt::CTRL | Qt::Key_Delete),
             [this] {
                 endEdit();
                 const int row = currentLine();
                 if (m_plans->DeleteLines(GetSelectedRows(m_lineGrid)))
                     setCurrentLine(qMin(row, m_plans->LineCount() - 1));
             },
             {},
             false,
             false},
            {"actStudyPlansMoveUp",
             "Переместить вверх",
             QKeySequence(Qt::CTRL | Qt::Key_Up),
             [this] {
                 endEdit();
                 m_plans->MoveLine(currentLine(), false);
                 setCurrentLine(m_plans->CurrentLine());
             },
             [this, &plans] { return plans.CanEditLines() && currentLine() > 0; },
             false,
             false},
            {"actStudyPlansMoveDown",
             "Переместить вниз",
             QKeySequence(Qt::CTRL | Qt::Key_Down),
             [this] {
                 endEdit();
                 m_plans->MoveLine(currentLine(), true);
                 setCurrentLine(m_plans->CurrentLine());
             },
             [this, &plans] {
                 return plans.CanEditLines() && currentLine() >= 0
                        && currentLine() < plans.LineCount() - 1;
             },
             false,
             false},
    });
    QStyle *s = style();
    const auto image = [](int index) {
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
    Action("actStudyPlansImport")->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    Action("actStudyPlansPost")->setIcon(image(19));
    Action("actStudyPlansCancel")->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    Action("actStudyPlansAppendDiscipline")->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    Action("actStudyPlansDeleteDiscipline")->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    Action("actStudyPlansMoveUp")->setIcon(s->standardIcon(QStyle::SP_ArrowUp));
    Action("actStudyPlansMoveDown")->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
}

QWidget *TfmStudyPlans::buildFilters()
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
    m_speciality->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_speciality->setMinimumContentsLength(12);
    m_stream = new QLineEdit(this);
    m_stream->setObjectName(QStringLiteral("edStream"));
    m_stream->setValidator(new QIntValidator(0, 32767, m_stream));
    withClear(LxTr("Учебный год"), m_year, [this] { m_year->setCurrentIndex(0); });
    withClear(LxTr("Семестр"), m_semester, [this] { m_semester->setCurrentIndex(0); });
    withClear(LxTr("Специальность"), m_speciality, [this] { m_speciality->setCurrentIndex(0); });
    withClear(LxTr("Поток"), m_stream, [this] { m_stream->clear(); });
    for (QComboBox *combo : {m_year, m_semester, m_speciality})
        connect(combo, &QComboBox::currentIndexChanged, this, &TfmStudyPlans::filterChanged);
    connect(m_stream, &QLineEdit::textChanged, this, &TfmStudyPlans::filterChanged);
    return box;
}

QWidget *TfmStudyPlans::buildHeader()
{
    auto *box = new QGroupBox(LxTr("Учебный план"), this);
    auto *grid = new QGridLayout(box);
    const auto field = [this](QLineEdit *&edit, const char *name) {
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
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

void TfmStudyPlans::buildUserInterface()
{
    auto *bar = addToolBar(LxTr("Учебные планы"));
    bar->setObjectName(QStringLiteral("tbStudyPlans"));
    bar->setMovable(false);
    for (const char *name : std::initializer_list<const char *>{"actStudyPlansNewPlan",
                                                                "actStudyPlansEditPlan",
                                                                "actStudyPlansDeletePlan",
                                                                nullptr,
                                                                "actStudyPlansCopyPlan",
                                                                "actStudyPlansPastePlan",
                                                                nullptr,
                                                                "actStudyPlansConfirmPlan",
                                                                "actStudyPlansDeliverPlan",
                                                                nullptr,
                                                                "actStudyPlansExport",
                                                                "actStudyPlansImport",
                                                                nullptr,
                                                                "actStudyPlansPost",
                                                                "actStudyPlansCancel",
                                                                nullptr,
                                                                "actStudyPlansAppendDiscipline",
                                                                "actStudyPlansDeleteDiscipline",
                                                                "actStudyPlansMoveUp",
                                                                "actStudyPlansMoveDown"}) {
        if (name)
            bar->addAction(Action(QString::fromLatin1(name)));
        else
            bar->addSeparator();
    }

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("spStudyPlans"));
    auto *left = new QWidget(m_splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(buildFilters());
    m_planGrid = new QTableView(left);
    m_planGrid->setObjectName(QStringLiteral("grStudyPlans"));
    m_planModel = new TPlansListModel(*m_plans, m_planGrid);
    m_planGrid->setModel(m_planModel);
    m_planGrid->verticalHeader()->hide();
    m_planGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_planGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_planGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_planGrid->horizontalHeader()->setStretchLastSection(true);
    m_planGrid->setWordWrap(false);
    const int chars = fontMetrics().averageCharWidth();
    m_planGrid->setColumnWidth(TPlansListModel::colStatus, 24);
    m_planGrid->setColumnWidth(TPlansListModel::colYear, 9 * chars);
    m_planGrid->setColumnWidth(TPlansListModel::colSemester, 6 * chars);
    m_planGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char *name : {"actStudyPlansNewPlan",
                             "actStudyPlansEditPlan",
                             "actStudyPlansDeletePlan",
                             "actStudyPlansCopyPlan",
                             "actStudyPlansPastePlan",
                             "actStudyPlansConfirmPlan",
                             "actStudyPlansDeliverPlan",
                             "actStudyPlansExport",
                             "actStudyPlansImport"})
        m_planGrid->addAction(Action(QString::fromLatin1(name)));
    leftLayout->addWidget(m_planGrid, 1);

    auto *right = new QWidget(m_splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(buildHeader());
    m_lineGrid = new QTableView(right);
    m_lineGrid->setObjectName(QStringLiteral("grDisciplines"));
    m_lineModel = new TLinesModel(*m_plans, m_lineGrid);
    m_lineModel->ShowError = [this](const QString &message) {
        if (ShowError)
            ShowError(message);
    };
    m_lineGrid->setModel(m_lineModel);
    m_lineGrid->verticalHeader()->hide();
    m_lineGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lineGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lineGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
    TStudyPlans &plans = *m_plans;
    m_lineGrid->setItemDelegateForColumn(
            TLinesModel::colDiscipline,
            new TGuideDelegate([&plans] { return plans.Disciplines(); }, false, m_lineGrid));
    m_lineGrid->setItemDelegateForColumn(
            TLinesModel::colType,
            new TGuideDelegate([&plans] { return plans.DisciplineTypes(); }, true, m_lineGrid));
    m_lineGrid->setItemDelegateForColumn(
            TLinesModel::colForm,
            new TGuideDelegate([&plans] { return plans.FormReports(); }, true, m_lineGrid));
    m_lineGrid->setColumnWidth(TLinesModel::colNumber, 4 * chars);
    m_lineGrid->setColumnWidth(TLinesModel::colDiscipline, 36 * chars);
    m_lineGrid->setColumnWidth(TLinesModel::colType, 5 * chars);
    m_lineGrid->setColumnWidth(TLinesModel::colForm, 8 * chars);
    for (int column = TLinesModel::colFirstHours; column < m_lineModel->columnCount(); ++column)
        m_lineGrid->setColumnWidth(column, 11 * chars);
    m_lineGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char *name : {"actStudyPlansAppendDiscipline",
                             "actStudyPlansDeleteDiscipline",
                             "actStudyPlansMoveUp",
                             "actStudyPlansMoveDown",
                             "actStudyPlansPost",
                             "actStudyPlansCancel"})
        m_lineGrid->addAction(Action(QString::fromLatin1(name)));
    rightLayout->addWidget(m_lineGrid, 1);
    m_footer = new TGridFooter(m_lineGrid, right);
    m_footer->Text = [this](int column) { return FooterText(column); };
    rightLayout->addWidget(m_footer);

    m_practice = new QGroupBox(LxTr("Дополнительная информация о практике"), right);
    m_practice->setObjectName(QStringLiteral("gbPractice"));
    auto *practice = new QHBoxLayout(m_practice);
    m_practiceHours = new QSpinBox(m_practice);
    m_practiceWeeks = new QSpinBox(m_practice);
    for (QSpinBox *spin : {m_practiceHours, m_practiceWeeks}) {
        // The lowest value stands for "not given".
        spin->setRange(-1, 32767);
        spin->setSpecialValueText(QStringLiteral(" "));
    }
    m_practicePost = new QLineEdit(m_practice);
    m_practicePost->setMaxLength(100);
    practice->addWidget(new QLabel(LxTr("Часов"), m_practice));
    practice->addWidget(m_practiceHours);
    practice->addWidget(new QLabel(LxTr("Недель"), m_practice));
    practice->addWidget(m_practiceWeeks);
    practice->addWidget(new QLabel(LxTr("Должность"), m_practice));
    practice->addWidget(m_practicePost, 1);
    m_practice->hide();
    rightLayout->addWidget(m_practice);
    const auto spinValue = [](QSpinBox *spin) {
        return spin->value() < 0 ? QVariant() : QVariant(spin->value());
    };
    connect(m_practiceHours, &QSpinBox::valueChanged, this, [this, spinValue] {
        practiceEdited(QStringLiteral("PHOURS"), spinValue(m_practiceHours));
    });
    connect(m_practiceWeeks, &QSpinBox::valueChanged, this, [this, spinValue] {
        practiceEdited(QStringLiteral("PWEEKS"), spinValue(m_practiceWeeks));
    });
    connect(m_practicePost, &QLineEdit::textEdited, this, [this] {
        practiceEdited(QStringLiteral("PPOST"), m_practicePost->text());
    });

    m_splitter->addWidget(left);
    m_splitter->addWidget(right);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({360, 900});
    setCentralWidget(m_splitter);

    connect(m_planGrid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            &TfmStudyPlans::planChosen);
    connect(m_planGrid, &QTableView::doubleClicked, this, [this] {
        if (Action("actStudyPlansEditPlan")->isEnabled())
            Action("actStudyPlansEditPlan")->trigger();
    });
    connect(m_lineGrid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            &TfmStudyPlans::lineChosen);
    resize(1280, 720);
}

void TfmStudyPlans::fillFilters()
{
    m_placing = true;
    m_year->addItem(QString());
    for (const TStudyPlans::GuideItem &year : m_plans->Years())
        m_year->addItem(year.name, year.key);
    m_semester->addItem(QString());
    for (int semester = 1; semester <= 12; ++semester)
        m_semester->addItem(QString::number(semester), semester);
    m_speciality->addItem(QString());
    for (const TStudyPlans::GuideItem &item : m_plans->Specialities())
        m_speciality->addItem(item.code.isEmpty() ? item.name
                                                  : item.code + QLatin1Char(' ') + item.name,
                              item.key);
    m_placing = false;
}

TStudyPlans::Filter TfmStudyPlans::typedFilter() const
{
    TStudyPlans::Filter filter;
    filter.eduYear = comboValue(m_year);
    filter.semester = comboValue(m_semester);
    filter.specialityId = comboValue(m_speciality);
    if (!m_stream->text().trimmed().isEmpty())
        filter.stream = m_stream->text().trimmed().toInt();
    return filter;
}

void TfmStudyPlans::showFilter(const TStudyPlans::Filter &filter)
{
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

void TfmStudyPlans::filterChanged()
{
    if (m_creating || m_placing)
        return;
    endEdit();
    if (!SaveQuestion()) {
        // The list and the current curriculum stay as they were, and so does the filter.
        m_filterTimer->stop();
        showFilter(m_plans->CurrentFilter());
        return;
    }
    m_filterTimer->start();
}

void TfmStudyPlans::applyFilter()
{
    m_filterTimer->stop();
    run([this] {
        const TStudyPlans::Filter filter = typedFilter();
        m_planGrid->setColumnHidden(TPlansListModel::colYear, !filter.eduYear.isNull());
        m_planGrid->setColumnHidden(TPlansListModel::colSemester, !filter.semester.isNull());
        m_plans->OpenPlans(filter, m_plans->CurrentPlanId());
    });
}

void TfmStudyPlans::ShowWindow()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    if (!m_shown) {
        m_shown = true;
        m_creating = false;
        applyFilter();
    }
}

void TfmStudyPlans::setCurrentPlanRow(int row)
{
    if (row < 0 || row >= m_planModel->rowCount())
        return;
    m_placing = true;
    m_planGrid->setCurrentIndex(m_planModel->index(row, TPlansListModel::colTitle));
    m_planGrid->selectRow(row);
    m_placing = false;
}

void TfmStudyPlans::planChosen()
{
    if (m_placing)
        return;
    const QModelIndex index = m_planGrid->currentIndex();
    if (!index.isValid() || index.row() == m_plans->CurrentPlan())
        return;
    endEdit();
    bool moved = false;
    run([&] { moved = m_plans->SetCurrentPlan(index.row()); });
    if (!moved) {
        setCurrentPlanRow(m_plans->CurrentPlan());
        raise();
        activateWindow();
    }
}

void TfmStudyPlans::showPlan()
{
    const int row = m_plans->CurrentPlan();
    m_headerYear->setText(m_plans->PlanValue(row, QStringLiteral("EDUYEARSTR")).toString());
    m_headerSemester->setText(m_plans->PlanValue(row, QStringLiteral("SEMESTER")).toString());
    m_headerSpeciality->setText(m_plans->PlanValue(row, QStringLiteral("SPECIALITY")).toString());
    m_headerStream->setText(m_plans->PlanValue(row, QStringLiteral("STREAM")).toString());
    m_headerAbout->setText(m_plans->PlanValue(row, QStringLiteral("ABOUT")).toString());
    if (m_planGrid->currentIndex().row() != row)
        setCurrentPlanRow(row);
    refresh();
}

int TfmStudyPlans::currentLine() const
{
    const QModelIndex index = m_lineGrid->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TfmStudyPlans::setCurrentLine(int row)
{
    if (row < 0 || row >= m_lineModel->rowCount())
        return;
    const int column = qMax(int(TLinesModel::colDiscipline), m_lineGrid->currentIndex().column());
    m_placing = true;
    m_lineGrid->setCurrentIndex(m_lineModel->index(row, column));
    m_placing = false;
}

void TfmStudyPlans::lineChosen()
{
    if (!m_placing && currentLine() >= 0 && currentLine() != m_plans->CurrentLine()) {
        const int wanted = currentLine();
        try {
            // Leaving a line writes it; a refused line stays current, in edit.
            m_plans->SetCurrentLine(wanted);
            if (currentLine() != wanted)
                setCurrentLine(m_plans->CurrentLine());
        } catch (const std::exception &error) {
            const QString message = ErrorMessage(error);
            Log(message, elInfo);
            if (ShowError)
                ShowError(message);
            QTimer::singleShot(0, this, [this] { setCurrentLine(m_plans->CurrentLine()); });
        }
    }
    showPractice();
    refresh();
}

void TfmStudyPlans::showPractice()
{
    const int row = m_plans->CurrentLine();
    const bool practice = row >= 0 && m_plans->IsPractice(row);
    if (practice != m_practice->isVisible()) {
        m_practice->setVisible(practice);
        m_lineGrid->viewport()->update();
    }
    if (!practice)
        return;
    m_placing = true;
    const auto number = [&](const char *column) {
        const QVariant value = m_plans->LineValue(row, QString::fromLatin1(column));
        return value.isNull() ? -1 : value.toInt();
    };
    m_practiceHours->setValue(number("PHOURS"));
    m_practiceWeeks->setValue(number("PWEEKS"));
    const QString post = m_plans->LineValue(row, QStringLiteral("PPOST")).toString();
    if (m_practicePost->text() != post)
        m_practicePost->setText(post);
    const bool editable = m_plans->CanEditLines();
    m_practiceHours->setReadOnly(!editable);
    m_practiceWeeks->setReadOnly(!editable);
    m_practicePost->setReadOnly(!editable);
    m_placing = false;
}

void TfmStudyPlans::practiceEdited(const QString &column, const QVariant &value)
{
    if (m_placing)
        return;
    const int row = m_plans->CurrentLine();
    if (row < 0)
        return;
    run([&] { m_plans->SetLineValue(row, column, value); });
}

QString TfmStudyPlans::FooterText(int column) const
{
    if (m_plans->CurrentPlan() < 0)
        return {};
    if (column == TLinesModel::colNumber)
        return QString::number(m_plans->LineCount());
    if (column == TLinesModel::colForm)
        return LxTr("Всего:");
    if (column >= TLinesModel::colFirstHours
        && TLinesModel::FieldName(column) != QLatin1String("TERMPAPER"))
        return QString::number(m_plans->Sum(TLinesModel::FieldName(column)));
    return {};
}

void TfmStudyPlans::refresh()
{
    m_actions->Update();
    m_footer->update();
}

void TfmStudyPlans::run(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elAppException);
        if (ShowError)
            ShowError(message);
    }
    refresh();
}

// Commits an open cell editor into the lines (a refused value is shown and the editor closes).
void TfmStudyPlans::endEdit()
{
    QWidget *editor = m_lineGrid->indexWidget(m_lineGrid->currentIndex());
    if (!editor)
        return;
    QMetaObject::invokeMethod(
            m_lineGrid, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
    QMetaObject::invokeMethod(
            m_lineGrid,
            "closeEditor",
            Qt::DirectConnection,
            Q_ARG(QWidget *, editor),
            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void TfmStudyPlans::appendLine()
{
    endEdit();
    if (!m_plans->AppendLine())
        return;
    const int row = m_plans->CurrentLine();
    setCurrentLine(row);
    const QModelIndex cell = m_lineModel->index(row, TLinesModel::colDiscipline);
    m_lineGrid->setCurrentIndex(cell);
    m_lineGrid->edit(cell);
}

bool TfmStudyPlans::SaveQuestion()
{
    endEdit();
    bool answered = false;
    try {
        answered = m_plans->SaveQuestion();
    } catch (const std::exception &error) {
        raise();
        activateWindow();
        const QString message = ErrorMessage(error);
        Log(message, elAppException);
        if (ShowError)
            ShowError(message);
        return false;
    }
    if (!answered) {
        raise();
        activateWindow();
    }
    refresh();
    return answered;
}

void TfmStudyPlans::newPlan()
{
    endEdit();
    // The list is read again afterwards, which would drop unsaved lines.
    if (!SaveQuestion())
        return;
    TfmPlanInfo dialog(this);
    dialog.ShowError = ShowError;
    dialog.OpenNew(m_plans->CurrentFilter());
    if (dialog.exec() == QDialog::Accepted)
        m_plans->ReopenPlans(dialog.PlanId());
}

void TfmStudyPlans::editPlan()
{
    endEdit();
    const QVariant id = m_plans->CurrentPlanId();
    if (id.isNull())
        return;
    TfmPlanInfo dialog(this);
    dialog.ShowError = ShowError;
    dialog.OpenEdit(id.toLongLong());
    if (dialog.exec() == QDialog::Accepted)
        m_plans->RefreshCurrentPlan();
}

void TfmStudyPlans::confirmPlan()
{
    endEdit();
    const QVariant id = m_plans->CurrentPlanId();
    if (id.isNull())
        return;
    TfmPlanConfirm dialog(this);
    dialog.ShowError = ShowError;
    dialog.Open(id.toLongLong());
    if (dialog.exec() == QDialog::Accepted)
        m_plans->RefreshCurrentPlan();
}

QList<qint64> TfmStudyPlans::SelectedPlanIds() const
{
    QList<qint64> ids;
    if (m_plans->PlanCount() == 0)
        return ids;
    for (int row : GetSelectedRows(m_planGrid))
        ids << m_plans->PlanValue(row, QStringLiteral("EPTITLEID")).toLongLong();
    return ids;
}

void TfmStudyPlans::closeEvent(QCloseEvent *event)
{
    if (!SaveQuestion()) {
        event->ignore();
        return;
    }
    saveSettings();
    QMainWindow::closeEvent(event);
}

void TfmStudyPlans::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && !m_asking)
        QTimer::singleShot(0, this, &TfmStudyPlans::askOnDeactivation);
}

void TfmStudyPlans::askOnDeactivation()
{
    // Asked when another window of the program takes the focus: not for the window's own
    // dialogs and questions, nor when the user switches to another program.
    QWidget *active = QApplication::activeWindow();
    if (m_asking || !isVisible() || isActiveWindow() || !active || isOwnWindow(this, active)
        || QApplication::activeModalWidget() || !m_plans->ChangesPending())
        return;
    m_asking = true;
    SaveQuestion();
    m_asking = false;
}

void TfmStudyPlans::loadSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        const auto bytes = [&](const QString &name) {
            return QByteArray::fromBase64(
                    settings.ReadString(SettingsSection, name, {}).toLatin1());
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
        const QByteArray lines = bytes(QStringLiteral("LinesGrid"));
        if (!lines.isEmpty())
            m_lineGrid->horizontalHeader()->restoreState(lines);
        m_speciality->view()->setMinimumWidth(settings.ReadInteger(
                SettingsSection, QStringLiteral("SpecialityDropDownWidth"), 420));
        m_speciality->setMaxVisibleItems(settings.ReadInteger(
                SettingsSection, QStringLiteral("SpecialityDropDownRows"), 15));
        const auto value = [&](const QString &name) {
            const QString text = settings.ReadString(SettingsSection, name, {});
            return text.isEmpty() ? QVariant() : QVariant(text.toInt());
        };
        TStudyPlans::Filter filter;
        filter.eduYear = value(QStringLiteral("EduYear"));
        filter.semester = value(QStringLiteral("Semester"));
        filter.specialityId = value(QStringLiteral("Speciality"));
        filter.stream = value(QStringLiteral("Stream"));
        showFilter(filter);
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}

void TfmStudyPlans::saveSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        const auto bytes = [&](const QString &name, const QByteArray &data) {
            settings.WriteString(SettingsSection, name, QString::fromLatin1(data.toBase64()));
        };
        bytes(QStringLiteral("Geometry"), saveGeometry());
        bytes(QStringLiteral("Splitter"), m_splitter->saveState());
        bytes(QStringLiteral("PlansGrid"), m_planGrid->horizontalHeader()->saveState());
        bytes(QStringLiteral("LinesGrid"), m_lineGrid->horizontalHeader()->saveState());
        settings.WriteInteger(SettingsSection,
                              QStringLiteral("SpecialityDropDownWidth"),
                              m_speciality->view()->minimumWidth());
        settings.WriteInteger(SettingsSection,
                              QStringLiteral("SpecialityDropDownRows"),
                              m_speciality->maxVisibleItems());
        const TStudyPlans::Filter filter = m_plans->CurrentFilter();
        const auto value = [&](const QString &name, const QVariant &v) {
            settings.WriteString(SettingsSection, name, v.isNull() ? QString() : v.toString());
        };
        value(QStringLiteral("EduYear"), filter.eduYear);
        value(QStringLiteral("Semester"), filter.semester);
        value(QStringLiteral("Speciality"), filter.specialityId);
        value(QStringLiteral("Stream"), filter.stream);
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}
