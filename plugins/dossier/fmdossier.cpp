/*
 * The card's main window owns the TDossier model, the layout, the field repository and a sink for
 * the application's data events, and it shows the card through a TFProps tree. The constructor
 * builds the actions, the tool bar, the pop-up menu and the layout. The tree and the saved
 * settings are set up on the first show. Model signals refresh the caption, the status and the
 * actions. Data scroll events end or cancel an in-place edit before the model reacts. Pending
 * changes are asked about on close, on a new student, and when another window of the program takes
 * the focus.
 */
#include "fmdossier.h"

#include "basefield.h"
#include "dossierlayout.h"
#include "fmhistory.h"
#include "fmimageeditor.h"
#include "fprops.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfields.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>
#include <velmplugin/velmorivelmdataevents.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmdata.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWindow>

#include <functional>

namespace {

// Used both as the window's object name and as the settings section for geometry, the
// always-on-top state and the tree.
const QString SettingsSection = QStringLiteral("TfmDossier");

// Whether the window belongs to the card: itself or a window it opened.
bool isOwnWindow(const QWidget *card, const QWidget *window)
{
    // Walks up the parent chain. The result is true when window is the card or has the card among
    // its ancestors, and false for a null window.
    for (const QWidget *w = window; w; w = w->parentWidget())
        if (w == card)
            return true;
    return false;
}

} // namespace

TfmDossier::TfmDossier(IVelmApplication *application, QWidget *parent)
    : QMainWindow(parent, Qt::Tool)
    , m_card(std::make_unique<TDossier>(application))
    , m_layout(std::make_unique<TDossierLayout>())
    , m_sink(std::make_unique<TVelmorIVelmDataEvents>())
{
    setObjectName(SettingsSection);
    setProperty("HelpContext", 2100);
    setWindowTitle(m_card->Caption());
    m_props = new TFProps(*m_card, this);
    setCentralWidget(m_props);
    buildActions();
    buildUserInterface();
    loadLayout();

    // The model reports its errors through MsgErrorAnywhere, not through a parent widget.
    m_card->ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
    connect(m_card.get(), &TDossier::Changed, this, &TfmDossier::refresh);
    connect(m_card.get(), &TDossier::ValueChanged, this, [this] { m_actions->Update(); });
    connect(m_card.get(), &TDossier::BringToFront, this, &TfmDossier::bringToFront);
    connect(m_props, &TFProps::HistoryRequested, this, &TfmDossier::openHistory);

    // Scrolls the model makes itself are suppressed and ignored. Otherwise an open editor is
    // ended, or cancelled when its value cannot be ended, so the model's OnBeforeScroll never runs
    // with an editor still open.
    m_sink->OnBeforeScroll = [this] {
        if (m_card->ScrollEventsSuppressed())
            return;
        if (m_props->Editing() && !m_props->EndEdit())
            m_props->CancelEdit();
        m_card->OnBeforeScroll();
    };
    // After a scroll the editor is cancelled, never ended, before the model's OnAfterScroll, so
    // nothing typed is written into the new record.
    m_sink->OnAfterScroll = [this] {
        if (m_card->ScrollEventsSuppressed())
            return;
        if (m_props->Editing())
            m_props->CancelEdit();
        m_card->OnAfterScroll();
    };

    const QFontMetrics metrics(font());
    // A first size of 100 average characters by 42 lines. The first show replaces it with any
    // saved geometry.
    resize(metrics.averageCharWidth() * 100, metrics.height() * 42);
}

TfmDossier::~TfmDossier()
{
    // The sink is disconnected first so no data event reaches a window being destroyed. A hidden
    // window already saved its settings in hideEvent.
    m_sink->Disconnect();
    if (isVisible())
        saveSettings();
}

QAction *TfmDossier::Action(const QString &name) const
{
    return m_actions->Action(name);
}

void TfmDossier::buildActions()
{
    m_actions = new TWindowActions(this);
    // Without DM every right is refused.
    m_actions->HasRight = [](const QString &name) { return DM && DM->HasRight(name); };
    TDossier &card = *m_card;
    // The enabling lambdas hold the model by reference, and it lives in m_card as long as the
    // window.
    m_actions->Add({
            {"actDossierPost",
             LxTrNoop("Сохранить"),
             QKeySequence(Qt::CTRL | Qt::Key_S),
             [this] { post(); },
             [&card] { return card.CanPost(); },
             false,
             false},
            {"actDossierCancel",
             LxTrNoop("Отменить"),
             QKeySequence(Qt::CTRL | Qt::Key_Z),
             [this] { cancel(); },
             [&card] { return card.ChangesPending(); }},
            {"actDossierInsert",
             LxTrNoop("Добавить"),
             QKeySequence(Qt::Key_F2),
             [this] { NewStudent(); },
             [&card] { return card.CanInsert(); }},
            {"actDossierPhotoEdit",
             LxTrNoop("Редактировать фото"),
             QKeySequence(Qt::ALT | Qt::Key_P),
             [this] { TfmImageEditor::EditPhoto(*m_card, this); },
             [&card] { return card.CanEditPhoto(); }},
            {"actDossierExpandAll",
             LxTrNoop("Развернуть все"),
             {},
             [this] { m_props->ExpandAll(); },
             {}},
            {"actDossierCollapseAll",
             LxTrNoop("Свернуть все"),
             {},
             [this] { m_props->CollapseAll(); },
             {}},
            {"actDossierAlwayOnTop",
             LxTrNoop("Всегда сверху"),
             QKeySequence(Qt::CTRL | Qt::Key_T),
             [this] { toggleAlwaysOnTop(); },
             {},
             true},
    });
    // The icons are set after Add, because Action(name) finds only registered actions.
    QStyle *s = style();
    Action("actDossierPost")->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    Action("actDossierCancel")->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    Action("actDossierInsert")->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    Action("actDossierPhotoEdit")->setIcon(s->standardIcon(QStyle::SP_DesktopIcon));
    Action("actDossierExpandAll")->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    Action("actDossierCollapseAll")->setIcon(s->standardIcon(QStyle::SP_ArrowUp));
    Action("actDossierAlwayOnTop")->setIcon(s->standardIcon(QStyle::SP_TitleBarShadeButton));
}

void TfmDossier::buildUserInterface()
{
    auto *bar = addToolBar(LxTr("Личная карточка"));
    bar->setObjectName(QStringLiteral("tbDossier"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The tool bar and the pop-up hold the same QAction objects, so their enabled and checked
    // states always agree.
    const auto add = [this](QWidget *to, const char *name) { to->addAction(Action(name)); };
    for (const char *name :
         {"actDossierPost", "actDossierCancel", "actDossierInsert", "actDossierPhotoEdit"})
        add(bar, name);
    bar->addSeparator();
    for (const char *name : {"actDossierExpandAll", "actDossierCollapseAll"})
        add(bar, name);
    bar->addSeparator();
    add(bar, "actDossierAlwayOnTop");

    m_popup = new QMenu(this);
    for (const char *name :
         {"actDossierPost", "actDossierCancel", "actDossierInsert", "actDossierPhotoEdit"})
        m_popup->addAction(Action(name));
    m_popup->addSeparator();
    for (const char *name : {"actDossierExpandAll", "actDossierCollapseAll"})
        m_popup->addAction(Action(name));
    m_popup->addSeparator();
    m_popup->addAction(Action("actDossierAlwayOnTop"));
    QTreeView *tree = m_props->VST();
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint &at) {
        // The states are brought up to date just before the menu appears, since they may have
        // changed since the last update.
        m_actions->Update();
        m_popup->popup(tree->viewport()->mapToGlobal(at));
    });

    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);
}

void TfmDossier::loadLayout()
{
    // The card's own repository, read when the window is made; the process's one (loaded by
    // the host) stands in when the file cannot be read.
    const QString fieldsFile
            = GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("fields.xml"));
    try {
        m_fields = std::make_unique<TLxFields>(fieldsFile);
    } catch (const LxError &error) {
        m_layoutProblems << error.message();
        m_fields.reset();
    }
    // The card's own repository comes first, then the host's if it is loaded. With neither, the
    // layout's field names go unchecked.
    const TLxFields *fields = m_fields            ? m_fields.get()
                              : FieldsRepLoaded() ? &FieldsRep()
                                                  : nullptr;
    m_layout->Load(GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("pers.xml")),
                   fields);
    m_layoutProblems << m_layout->Problems();
    // Each problem is logged here. The user sees them later, together, in buildTree.
    for (const QString &problem : std::as_const(m_layoutProblems))
        Log(problem, elError);
}

void TfmDossier::buildTree()
{
    // The tree is built once. Without any repository it stays unbuilt, and the next show tries
    // again.
    if (m_props->Built())
        return;
    const TLxFields *fields = m_fields            ? m_fields.get()
                              : FieldsRepLoaded() ? &FieldsRep()
                                                  : nullptr;
    if (!fields)
        return;
    m_props->Build(*m_layout, *fields);
    fitCaptionColumn();
    if (!m_layoutProblems.isEmpty()) {
        // Told once, after the window has appeared with what it can show.
        const QString message = m_layoutProblems.join(QLatin1Char('\n'));
        // Queued, so the message appears after the show event returns and the window is on screen.
        // The Built guard keeps it from being shown again.
        QTimer::singleShot(0, this, [message] { MsgErrorAnywhere(message); });
    }
}

// The captions fit their column unless that would take more than half of the window; a width
// the user chose comes back with the settings afterwards.
void TfmDossier::fitCaptionColumn()
{
    QTreeView *tree = m_props->VST();
    QFont bold = tree->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    const std::function<void(const std::vector<std::unique_ptr<TLayoutElement>> &, int)> walk
            = [&](const std::vector<std::unique_ptr<TLayoutElement>> &elements, int depth) {
                  for (const auto &element : elements) {
                      // A caption needs its bold text, one indentation per level (the top level
                      // counts as one), and one line height. A 120 px label at depth 1 with a 20
                      // px indentation and a 16 px line needs 120+40+16 = 176 px.
                      widest = qMax(widest,
                                    metrics.horizontalAdvance(element->label)
                                            + tree->indentation() * (depth + 1) + metrics.height());
                      walk(element->children, depth + 1);
                  }
              };
    walk(m_layout->Sections(), 0);
    // The column never narrows below its current width and never widens past half the window. At
    // 100 px in a 600 px window, 176 gives 176 and 400 gives 300. A current width above 300 is
    // kept.
    tree->setColumnWidth(0, qBound(tree->columnWidth(0), widest, width() / 2));
}

void TfmDossier::ShowCard(bool activate)
{
    // An open edit is dropped, not written, before the model shows the selection again.
    if (m_props->Editing())
        m_props->CancelEdit();
    m_card->Show();
    if (isVisible()) {
        refresh();
        if (activate)
            bringToFront();
    } else {
        // Showing a hidden window runs showEvent, which builds the tree, connects the sink and
        // refreshes.
        show();
    }
}

void TfmDossier::NewStudent()
{
    const bool inNew = m_card->Mode() == TDossierMode::New;
    // A pending new student is saved without a question before the next one is started.
    if (!SaveQuestion({!inNew, false, false}))
        return;
    m_card->NewStudent();
    if (isVisible())
        bringToFront();
    else
        show();
    // The focus moves to the first field so the new student can be typed in at once.
    m_props->FocusFirstField(true);
}

bool TfmDossier::SaveQuestion(const TDossier::SaveQuestionOptions &options)
{
    // An editor that cannot be ended, such as one holding a value the field refuses, stops the
    // question, and the result is false.
    if (m_props->Editing() && !m_props->EndEdit())
        return false;
    return m_card->SaveQuestion(options);
}

void TfmDossier::refresh()
{
    setWindowTitle(m_card->Caption());
    m_status->setText(m_card->StatusText());
    m_props->Reload();
    m_actions->Update();
}

void TfmDossier::bringToFront()
{
    if (!isVisible())
        show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TfmDossier::post()
{
    // The typed value must reach the model before Save. If it cannot be ended, nothing is saved.
    if (!m_props->EndEdit())
        return;
    m_card->Save();
}

void TfmDossier::cancel()
{
    m_props->CancelEdit();
    m_card->Cancel();
}

void TfmDossier::toggleAlwaysOnTop()
{
    saveSettings();
    // A checkable action is already toggled when its handler runs, so isChecked is the new state.
    const bool on = Action("actDossierAlwayOnTop")->isChecked();
    const bool wasVisible = isVisible();
    // Changing a window flag hides a visible window, so it is shown again.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible)
        show();
}

void TfmDossier::openHistory(TBaseField *editor)
{
    // History opens only for a card that may be modified, and only after any open edit has been
    // ended.
    if (!editor || !m_card->CanModify())
        return;
    if (m_props->Editing() && !m_props->EndEdit())
        return;
    TfmHistory::Open(*m_card, editor->Field(), editor->HistoryReadOnly(), editor->Control());
    // Updated after Open returns, so the actions reflect the card's state from then.
    m_actions->Update();
}

void TfmDossier::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A tool window of the register: the window manager keeps it above the register.
    if (m_owner && m_owner->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(m_owner->windowHandle());
    // The tree is built before the settings are read, because the tree's settings are loaded only
    // once it exists.
    buildTree();
    // Settings are read on the first show only. saveSettings writes nothing until then, so the
    // defaults never overwrite stored settings.
    if (!m_settingsLoaded) {
        m_settingsLoaded = true;
        loadSettings();
    }
    try {
        // The sink is connected on every show and disconnected on hide. A failure to connect is
        // only logged, and the card still shows.
        if (IVelmData *data = m_card->Application() ? m_card->Application()->Data() : nullptr)
            m_sink->Connect(data);
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
    refresh();
}

void TfmDossier::hideEvent(QHideEvent *event)
{
    m_sink->Disconnect();
    saveSettings();
    QMainWindow::hideEvent(event);
}

void TfmDossier::closeEvent(QCloseEvent *event)
{
    // Refusing the question keeps the window open, which DoBeforeApplClose of the plug-in relies
    // on.
    if (!SaveQuestion({true, true, true})) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfmDossier::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Queued, so by the time askOnDeactivation runs the window that took the focus is active.
    // m_asking keeps the question's own dialog from asking again.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && !m_asking)
        QTimer::singleShot(0, this, &TfmDossier::askOnDeactivation);
}

void TfmDossier::askOnDeactivation()
{
    // Asked when another window of the program takes the focus: not for the card's own
    // pop-ups and questions, nor when the user switches to another program.
    QWidget *active = QApplication::activeWindow();
    // Asks only when a different, non-modal window of this program is active and changes are
    // pending. A null active window means another program has the focus.
    if (m_asking || !isVisible() || isActiveWindow() || !active || isOwnWindow(this, active)
        || QApplication::activeModalWidget() || !m_card->ChangesPending())
        return;
    m_asking = true;
    SaveQuestion({true, false, true});
    m_asking = false;
}

void TfmDossier::loadSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        // The geometry is stored as Base64 text. An empty or missing value keeps the current size.
        const QByteArray geometry = QByteArray::fromBase64(
                settings.ReadString(SettingsSection, QStringLiteral("Geometry"), {}).toLatin1());
        if (!geometry.isEmpty())
            restoreGeometry(geometry);
        const bool onTop = settings.ReadBool(SettingsSection, QStringLiteral("AlwaysOnTop"), false);
        Action("actDossierAlwayOnTop")->setChecked(onTop);
        // The flag is changed only when it differs, since changing it hides the window and show()
        // must bring it back.
        if (onTop != bool(windowFlags() & Qt::WindowStaysOnTopHint)) {
            setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
            show();
        }
        if (m_props->Built())
            m_props->LoadSettings(settings, SettingsSection);
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}

void TfmDossier::saveSettings()
{
    QDomDocument document = AppSettings();
    // Nothing is written before the settings were read once, or when the application has no
    // settings document.
    if (document.isNull() || !m_settingsLoaded)
        return;
    try {
        TXMLIniFile settings(document);
        settings.WriteString(SettingsSection,
                             QStringLiteral("Geometry"),
                             QString::fromLatin1(saveGeometry().toBase64()));
        settings.WriteBool(SettingsSection,
                           QStringLiteral("AlwaysOnTop"),
                           Action("actDossierAlwayOnTop")->isChecked());
        if (m_props->Built())
            m_props->SaveSettings(settings, SettingsSection);
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}
