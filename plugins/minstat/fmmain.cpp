/*
 * Main package window: one tab per open package, each a TfrCustomPackage page created by
 * TfrCustomPackage::Create, plus the menus built from named actions in TWindowActions. Enable
 * predicates are re-evaluated by Update when a menu opens, the current tab changes, a page is
 * added or closed and captions are refreshed. New packages pass through a type dialog and then a
 * period or year dialog; existing ones come from TfmBrowser through TMinStatPackage::Open. Both
 * done and closeEvent run closeAll, which asks each page through CanClose and keeps the window
 * open at the first refusal.
 */
#include "fmmain.h"

#include "fmbrowser.h"
#include "fmissueyear.h"
#include "fmperiod.h"
#include "fmselecttype.h"
#include "frcustompackage.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

TfmMain::TfmMain(IVelmApplication *application, QWidget *parent)
    : QDialog(parent)
    , m_application(application)
    , m_pages(new QTabWidget(this))
    , m_actions(new TWindowActions(this))
{
    setWindowTitle(LxTr("Пакеты"));
    setProperty("HelpContext", 6000);
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // page yields the current tab's page or null; open enables the actions that need a page, and
    // the handlers below that call page() without a check depend on that predicate.
    const auto page = [this] { return Current(); };
    const auto open = [page] { return page() != nullptr; };
    // Each entry gives the object name, the untranslated caption, the shortcut, the handler and
    // the enable predicate; the menus below fetch the actions by these names.
    m_actions->Add({
            {"actNew",
             LxTrNoop("Создать"),
             QKeySequence(Qt::CTRL | Qt::Key_N),
             [this] { NewPackage(); },
             {},
             false,
             false},
            {"actOpen",
             LxTrNoop("Открыть"),
             QKeySequence(Qt::CTRL | Qt::Key_O),
             [this] { OpenPackages(); },
             {},
             false,
             false},
            {"actSave",
             LxTrNoop("Сохранить"),
             QKeySequence(Qt::CTRL | Qt::Key_S),
             [this, page] {
                 // Save is enabled only while the current package reports Changed().
                 page()->Save();
                 // Tab texts and tooltips are re-read from the pages, since saving can change the
                 // caption and Save As the file name in the tooltip.
                 updateCaptions();
             },
             [page] { return page() && page()->Package().Changed(); },
             false,
             false},
            {"actSaveAs",
             LxTrNoop("Сохранить как"),
             {},
             [this, page] {
                 page()->SaveAs();
                 updateCaptions();
             },
             open,
             false,
             false},
            {"actClose",
             LxTrNoop("Закрыть"),
             QKeySequence(Qt::CTRL | Qt::Key_F4),
             [this] { ClosePage(m_pages->currentIndex()); },
             open,
             false,
             false},
            {"actAddFromDB",
             LxTrNoop("Добавить из БД"),
             {},
             [page] { page()->AddFromDatabase(); },
             open,
             false,
             false},
            {"actAddFromPackage",
             LxTrNoop("Добавить из пакета"),
             {},
             [page] { page()->AddFromPackages(); },
             open,
             false,
             false},
    });
    auto *menuBar = new QMenuBar(this);
    QMenu *packageMenu = menuBar->addMenu(LxTr("Пакет"));
    for (const char *name : {"actNew", "actOpen", "actSave", "actSaveAs", "actClose"})
        packageMenu->addAction(Action(QLatin1String(name)));
    QMenu *dataMenu = menuBar->addMenu(LxTr("Данные"));
    for (const char *name : {"actAddFromDB", "actAddFromPackage"})
        dataMenu->addAction(Action(QLatin1String(name)));
    // Enabled states are recomputed just before a menu opens, so that Save reflects the package's
    // present Changed() state.
    connect(packageMenu, &QMenu::aboutToShow, m_actions, &TWindowActions::Update);
    connect(dataMenu, &QMenu::aboutToShow, m_actions, &TWindowActions::Update);

    m_pages->setDocumentMode(true);
    m_pages->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pages->tabBar(),
            &QWidget::customContextMenuRequested,
            this,
            [this](const QPoint &point) {
                // tabAt returns -1 outside any tab, so the menu appears only over a tab.
                const int index = m_pages->tabBar()->tabAt(point);
                if (index < 0)
                    return; // only over a tab
                QMenu menu;
                // The index is captured when the menu opens; choosing the item closes that tab
                // through the usual CanClose check.
                menu.addAction(LxTr("Закрыть пакет"), this, [this, index] { ClosePage(index); });
                menu.exec(m_pages->tabBar()->mapToGlobal(point));
            });
    connect(m_pages, &QTabWidget::currentChanged, m_actions, &TWindowActions::Update);

    auto *hint = new QLabel(
            LxTr("Создайте пакет (Ctrl+N) или откройте готовые (Ctrl+O): меню «Пакет»."), this);
    hint->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(hint);
    layout->addWidget(m_pages);
    // The hint and the tabs swap visibility, so the hint is seen only while no package is open.
    const auto showHint = [this, hint] {
        hint->setVisible(m_pages->count() == 0);
        m_pages->setVisible(m_pages->count() > 0);
    };
    // currentChanged is emitted when tabs are added or removed, including when the last tab goes,
    // so the hint follows the tab count.
    connect(m_pages, &QTabWidget::currentChanged, this, showHint);
    showHint();
    resize(1200, 700);
    // Sets the initial enabled states; with no page, only New and Open can be enabled.
    m_actions->Update();
}

TfmMain::~TfmMain() = default;

QAction *TfmMain::Action(const QString &name) const
{
    return m_actions->Action(name);
}

TfrCustomPackage *TfmMain::Current() const
{
    // qobject_cast yields null when there is no tab or the current widget is not a package page.
    return qobject_cast<TfrCustomPackage *>(m_pages->currentWidget());
}

TfrCustomPackage *TfmMain::AddPage(TMinStatPackage package)
{
    // The page being left saves its layout before the new page is created and made current.
    if (TfrCustomPackage *current = Current())
        current->SaveLayout();
    TfrCustomPackage *page = TfrCustomPackage::Create(m_application, std::move(package), m_pages);
    connect(page, &TfrCustomPackage::PackageChanged, this, &TfmMain::updateCaptions);
    // addTab returns the new index; making it current emits currentChanged, which updates the
    // actions and the hint.
    m_pages->setCurrentIndex(m_pages->addTab(page, page->Caption()));
    m_pages->setTabToolTip(m_pages->currentIndex(), page->Package().FileName());
    m_actions->Update();
    return page;
}

void TfmMain::updateCaptions()
{
    for (int i = 0; i < m_pages->count(); ++i) {
        // Only tabs holding package pages get their text and tooltip refreshed.
        if (auto *page = qobject_cast<TfrCustomPackage *>(m_pages->widget(i))) {
            m_pages->setTabText(i, page->Caption());
            m_pages->setTabToolTip(i, page->Package().FileName());
        }
    }
    m_actions->Update();
}

void TfmMain::NewPackage()
{
    TfmSelectType type(this);
    if (type.exec() != QDialog::Accepted)
        return;
    // A Stat package asks for a period, any other kind for a graduation year; cancelling either
    // dialog creates nothing.
    if (type.Kind() == TPackageInfo::Stat) {
        TfmPeriod period(TfmPeriod::LoadPeriods(), this);
        if (period.exec() != QDialog::Accepted)
            return;
        AddPage(TMinStatPackage::NewStat(period.D1(), period.D2(), period.OnlyNew()));
    } else {
        TfmIssueYear year(this);
        if (year.exec() != QDialog::Accepted)
            return;
        AddPage(TMinStatPackage::NewRasp(year.Year()));
    }
}

void TfmMain::OpenPackages()
{
    // The empty kind lists packages of every kind.
    TfmBrowser browser({}, this);
    if (browser.exec() == QDialog::Accepted)
        OpenFiles(browser.SelectedFiles());
}

void TfmMain::OpenFiles(const QStringList &files)
{
    QStringList errors;
    // Each file is opened on its own: those that load get pages, and the failures are gathered
    // into one error message.
    for (const QString &file : files) {
        try {
            AddPage(TMinStatPackage::Open(file));
        } catch (const LxError &error) {
            errors << error.message();
        }
    }
    if (!errors.isEmpty())
        MsgError(errors.join(u'\n'));
}

bool TfmMain::ClosePage(int index)
{
    // An index with no package page, such as -1, counts as closed.
    auto *page = qobject_cast<TfrCustomPackage *>(m_pages->widget(index));
    if (!page)
        return true;
    // The tab is made current first so that any question CanClose asks concerns the visible
    // package.
    m_pages->setCurrentIndex(index);
    if (!page->CanClose())
        return false;
    page->SaveLayout();
    m_pages->removeTab(index);
    // deleteLater defers deletion to the event loop, so the page is not destroyed while a call
    // that led here may still be running in it.
    page->deleteLater();
    m_actions->Update();
    return true;
}

bool TfmMain::closeAll()
{
    // Closes index 0 repeatedly until none are left; a refusal stops the loop and leaves that tab
    // and the ones after it open.
    while (m_pages->count() > 0) {
        if (!ClosePage(0))
            return false;
    }
    return true;
}

void TfmMain::done(int result)
{
    // done serves OK, Cancel and Escape; a refused page keeps the dialog open, as closeEvent does
    // for the window's close button.
    if (!closeAll())
        return;
    QDialog::done(result);
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    if (!closeAll()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
