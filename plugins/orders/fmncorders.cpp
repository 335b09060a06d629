/*
 * A window for preparing orders: a template tree on the left, and on the right the tree of
 * unconfirmed orders with their sections above an editor for the focused row's text. TNCOrders
 * holds the data. Rebuild refills the orders tree from it and focuses a given id, and ShowText
 * loads the focused row's text and remembers its id in m_shownId. SaveText writes that text back
 * before focus changes, rebuilds and commands. Dragging a template onto the orders tree adds a
 * section, and dragging a section within it moves the section. Commands go through run, which logs
 * and reports exceptions and then refreshes the actions.
 */
#include "fmncorders.h"

#include "fmorderconfirm.h"

#include "fmorderprogress.h"
#include "freditor.h"

#include <lxlib/lxerror.h>
#include <lxlib/lximagelist.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>
#include <velmrtf/reader.h>
#include <velmtypelib/ivelmapplication.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QSplitter>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString SettingsSection = QStringLiteral("TfmNCOrders");
// IdRole holds a row id; NodeRole holds the address of an OrderTemplateNode as an integer.
constexpr int IdRole = Qt::UserRole;
constexpr int NodeRole = Qt::UserRole + 1;

} // namespace

TfmNCOrders::TfmNCOrders(IVelmApplication *application, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_application(application)
    , m_orders(std::make_unique<TNCOrders>(application))
    , m_images(std::make_unique<TLxImageList>())
{
    setWindowTitle(LxTr("Подготовка приказов"));
    setProperty("HelpContext", 2300);
    setObjectName(QStringLiteral("fmNCOrders"));
    // ShowError, ShowPreview and ConfirmOrder are replaceable functions; by default they use a
    // message box, a print preview and the confirmation dialog.
    ShowError = [](const QString &message) { MsgError(message); };
    ShowPreview = [this](const QString &fileName) { showPrintPreview(fileName); };
    ConfirmOrder = [this](int orderId) {
        return TfmOrderConfirm::Execute(m_application, orderId, this);
    };
    m_images->loadImagesBitmap(GetBinFileName(QStringLiteral("Orders.bmp")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolBar = new QToolBar(this);
    layout->addWidget(toolBar);
    pnLeft = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(pnLeft, 1);
    TemplateTree = new QTreeWidget(pnLeft);
    TemplateTree->setHeaderHidden(true);
    // The template tree is only a drag source; drops are handled by the orders tree.
    TemplateTree->setDragEnabled(true);
    TemplateTree->setDragDropMode(QAbstractItemView::DragOnly);
    pnTop = new QSplitter(Qt::Vertical, pnLeft);
    OrdersTree = new TOrdersTree(pnTop);
    OrdersTree->setHeaderHidden(true);
    // Renaming starts with the edit key or a click on the already selected item, not with a
    // double-click.
    OrdersTree->setEditTriggers(QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::SelectedClicked);
    Editor = new TfrEditor(pnTop);
    pnLeft->setStretchFactor(1, 1);
    pnTop->setStretchFactor(1, 1);

    // The orders tree asks this window whether a drop is allowed and what it does.
    OrdersTree->CanDrop
            = [this](QWidget *source, QTreeWidgetItem *target, TOrdersTree::Position p) {
                  return CanDrop(source, target, p);
              };
    OrdersTree->Drop = [this](QWidget *source, QTreeWidgetItem *target, TOrdersTree::Position p) {
        Drop(source, target, p);
    };
    connect(OrdersTree, &QTreeWidget::currentItemChanged, this, [this] {
        // While the tree is being refilled its signals are ignored. Otherwise the text of the row
        // shown so far (m_shownId) is saved before the new row is shown.
        if (m_rebuilding)
            return;
        SaveText();
        ShowText();
        updateActions();
    });
    connect(OrdersTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        // setText and setData during Rebuild also emit itemChanged, hence the guard.
        if (!m_rebuilding)
            RenameOrder(item);
    });

    // The progress window is created on the first step, centred over this window and reused for
    // later steps. Step's result goes back to TNCOrders, and ProgressDone destroys the window.
    m_orders->Progress = [this](int position, int max) {
        if (!m_progress) {
            m_progress = std::make_unique<TfmOrderProgress>(this);
            m_progress->move(mapToGlobal(rect().center()) - m_progress->rect().center());
            m_progress->show();
        }
        return m_progress->Step(position, max);
    };
    m_orders->ProgressDone = [this] { m_progress.reset(); };

    createActions();
    for (QAction *a : Actions->Actions())
        toolBar->addAction(a);
    OrdersTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    OrdersTree->addActions(Actions->Actions());

    try {
        m_orders->LoadTemplates(
                GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("Templates.xml")));
    } catch (const std::exception &error) {
        // The orders stay usable without the list; the user learns why it is empty.
        Log(ErrorMessage(error), elError);
        // Queued, so the message appears after the constructor has returned and the window exists.
        QMetaObject::invokeMethod(
                this,
                [this, message = ErrorMessage(error)] { ShowError(message); },
                Qt::QueuedConnection);
    }
    // Templates first, then the data. Rebuild(0) matches no row and so focuses the first order,
    // and settings come last.
    buildTemplateTree();
    m_orders->Open();
    Rebuild(0);
    loadSettings();
}

TfmNCOrders::~TfmNCOrders() = default;

void TfmNCOrders::createActions()
{
    Actions = new TWindowActions(this);
    Actions->ShowError = [this](const QString &message) { ShowError(message); };
    Actions->HasRight = [](const QString &name) { return !DM || DM->HasRight(name); };
    // 0 for an order, 1 for a section, -1 when nothing is focused.
    const auto focusedLevel = [this] { return levelOf(FocusedId()); };
    // True when the focused row is a section that stays within its siblings after moving by step.
    // With three siblings, the first cannot move up (0-1 < 0) and the last cannot move down (2+1 =
    // 3).
    const auto section = [this](int step) {
        const NCOrderRow *r = m_orders->Row(FocusedId());
        if (!r || r->IsOrder())
            return false;
        const QList<NCOrderRow> siblings = m_orders->Sections(r->parentId);
        for (int i = 0; i < siblings.size(); ++i)
            if (siblings[i].id == r->id)
                return i + step >= 0 && i + step < siblings.size();
        return false;
    };
    // Every handler runs through run. Delete needs the tree to have focus, so the Delete shortcut
    // is disabled while the editor or another widget is focused.
    Actions->Add({
            {"actNCOrdersNewOrder",
             LxTrNoop("Новый приказ"),
             QKeySequence(Qt::CTRL | Qt::Key_N),
             [this] { run([this] { newOrder(); }); },
             [this] { return m_orders->CanEdit() && !m_newOrderRunning; },
             false,
             false},
            {"actNCOrdersConfirmOrder",
             LxTrNoop("Утверждение приказа"),
             {},
             [this] { run([this] { confirmFocused(); }); },
             [focusedLevel] { return focusedLevel() == 0; },
             false,
             true},
            {"actNCOrdersDeleteOrder",
             LxTrNoop("Удалить раздел/приказ"),
             QKeySequence(Qt::Key_Delete),
             [this] { run([this] { deleteFocused(); }); },
             [this] { return OrdersTree->hasFocus() && FocusedId() && m_orders->CanEdit(); },
             false,
             false},
            {"actNCOrdersPreviewOrder",
             LxTrNoop("Просмотр приказа"),
             QKeySequence(Qt::CTRL | Qt::Key_W),
             [this] { run([this] { PreviewOrder(); }); },
             [focusedLevel] { return focusedLevel() == 0; },
             false,
             false},
            {"actNCOrdersMoveUp",
             LxTrNoop("Переместить вверх"),
             QKeySequence(Qt::CTRL | Qt::Key_Up),
             [this] { run([this] { moveFocused(true); }); },
             [this, section] { return section(-1) && m_orders->CanEdit(); },
             false,
             false},
            {"actNCOrdersMoveDown",
             LxTrNoop("Переместить вниз"),
             QKeySequence(Qt::CTRL | Qt::Key_Down),
             [this] { run([this] { moveFocused(false); }); },
             [this, section] { return section(1) && m_orders->CanEdit(); },
             false,
             false},
    });
    // Delete's enabled state depends on focus, so the actions are refreshed on each focus change
    // in the application.
    connect(qApp, &QApplication::focusChanged, this, [this] { updateActions(); });
}

void TfmNCOrders::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &error) {
        Log(ErrorMessage(error), elAppException);
        ShowError(ErrorMessage(error));
    }
    updateActions();
}

void TfmNCOrders::updateActions()
{
    Actions->Update();
}

void TfmNCOrders::buildTemplateTree()
{
    TemplateTree->clear();
    // A std::function so the lambda can call itself for the children. Each item keeps the address
    // of its node in m_orders->Templates(), which stays valid only while that list is unchanged.
    // Only nodes with a template file can be dragged.
    const std::function<void(QTreeWidgetItem *, const QList<OrderTemplateNode> &)> add
            = [&](QTreeWidgetItem *parent, const QList<OrderTemplateNode> &nodes) {
                  for (const OrderTemplateNode &node : nodes) {
                      auto *item = parent ? new QTreeWidgetItem(parent)
                                          : new QTreeWidgetItem(TemplateTree);
                      item->setText(0, node.caption);
                      if (node.imageIndex >= 0)
                          item->setIcon(0, m_images->icon(node.imageIndex));
                      item->setData(0, NodeRole, QVariant::fromValue(quintptr(&node)));
                      Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
                      if (!node.templateFile.isEmpty())
                          flags |= Qt::ItemIsDragEnabled;
                      item->setFlags(flags);
                      add(item, node.children);
                  }
              };
    add(nullptr, m_orders->Templates());
    TemplateTree->expandAll();
}

int TfmNCOrders::FocusedId() const
{
    QTreeWidgetItem *item = OrdersTree->currentItem();
    // 0 when no item is current.
    return item ? item->data(0, IdRole).toInt() : 0;
}

int TfmNCOrders::levelOf(int id) const
{
    const NCOrderRow *r = m_orders->Row(id);
    return r ? (r->IsOrder() ? 0 : 1) : -1;
}

// Orders are top-level items and their sections are children. All items accept drops, and only
// with the edit right can orders be renamed and sections dragged. A focusId of 0 or an unknown id
// falls back to the first order; a focused section has its order expanded. ShowText runs after the
// flag is cleared because the current-item signal was ignored during the refill.
void TfmNCOrders::Rebuild(int focusId)
{
    m_rebuilding = true;
    OrdersTree->clear();
    QTreeWidgetItem *focus = nullptr;
    const bool editable = m_orders->CanEdit();
    for (const NCOrderRow &order : m_orders->Orders()) {
        auto *item = new QTreeWidgetItem(OrdersTree);
        item->setText(0, order.name);
        item->setData(0, IdRole, order.id);
        if (order.imageIndex >= 0)
            item->setIcon(0, m_images->icon(order.imageIndex));
        // Renaming changes the order: only a user who may change orders can start it.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled
                       | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
        if (order.id == focusId)
            focus = item;
        for (const NCOrderRow &section : m_orders->Sections(order.id)) {
            auto *child = new QTreeWidgetItem(item);
            child->setText(0, section.name);
            child->setData(0, IdRole, section.id);
            if (section.imageIndex >= 0)
                child->setIcon(0, m_images->icon(section.imageIndex));
            child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled
                            | (editable ? Qt::ItemIsDragEnabled : Qt::NoItemFlags));
            if (section.id == focusId)
                focus = child;
        }
    }
    if (!focus && OrdersTree->topLevelItemCount())
        focus = OrdersTree->topLevelItem(0);
    if (focus) {
        if (focus->parent())
            focus->parent()->setExpanded(true);
        else
            focus->setExpanded(true);
        OrdersTree->setCurrentItem(focus);
        OrdersTree->scrollToItem(focus);
    }
    m_rebuilding = false;
    ShowText();
    updateActions();
}

void TfmNCOrders::Focus(int id)
{
    // Rebuild itself does not save, so pending edits are written first.
    SaveText();
    Rebuild(id);
}

void TfmNCOrders::ShowText()
{
    const int id = FocusedId();
    // The id is recorded before loading, so SaveText later writes to the row actually shown.
    m_shownId = id;
    Editor->AllowProtectedChange = true;
    try {
        const NCOrderRow *r = m_orders->Row(id);
        Editor->SetRichText(r ? m_orders->Text(id) : QByteArray());
        // Read-only when nothing is focused, when an order rather than a section is focused, or
        // without the edit right. Protected changes are allowed only while the text is loaded;
        // undo is cleared so loading cannot be undone.
        Editor->SetReadOnly(!r || r->IsOrder() || !m_orders->CanEdit());
    } catch (const std::exception &error) {
        Editor->SetReadOnly(true);
        Log(ErrorMessage(error), elError);
    }
    Editor->AllowProtectedChange = false;
    Editor->ClearUndo();
    Editor->SetModified(false);
}

void TfmNCOrders::SaveText()
{
    // Nothing is saved when no row is shown, the text is unchanged or the editor is read-only. On
    // failure the modified flag stays set, so a later call tries again.
    if (!m_shownId || !Editor->Modified() || Editor->ReadOnly())
        return;
    const int id = m_shownId;
    try {
        m_orders->SaveText(id, Editor->RichText());
        Editor->SetModified(false);
    } catch (const std::exception &error) {
        Log(ErrorMessage(error), elAppException);
        ShowError(ErrorMessage(error));
    }
}

bool TfmNCOrders::CanDrop(QWidget *source,
                          QTreeWidgetItem *target,
                          TOrdersTree::Position position) const
{
    if (!target || !m_orders->CanEdit())
        return false;
    const int targetId = target->data(0, IdRole).toInt();
    // A drag can report either the tree or its viewport as its source. For a template the dragged
    // node is the template tree's current item, and the target must be an existing row.
    if (source == TemplateTree || source == TemplateTree->viewport()) {
        QTreeWidgetItem *dragged = TemplateTree->currentItem();
        const auto *node = dragged ? reinterpret_cast<const OrderTemplateNode *>(
                                   dragged->data(0, NodeRole).value<quintptr>())
                                   : nullptr;
        return node && !node->templateFile.isEmpty() && m_orders->Row(targetId);
    }
    if (source == OrdersTree || source == OrdersTree->viewport()) {
        // Sections move only between rows, never onto one; CanMoveTo decides whether the place is
        // valid.
        if (position == TOrdersTree::Position::On)
            return false;
        return m_orders->CanMoveTo(FocusedId(), targetId);
    }
    return false;
}

void TfmNCOrders::Drop(QWidget *source, QTreeWidgetItem *target, TOrdersTree::Position position)
{
    const int targetId = target->data(0, IdRole).toInt();
    SaveText();
    run([&] {
        if (source == TemplateTree || source == TemplateTree->viewport()) {
            const auto *node = reinterpret_cast<const OrderTemplateNode *>(
                    TemplateTree->currentItem()->data(0, NodeRole).value<quintptr>());
            // Dropped on an order, the section becomes its child. Dropped on a section, it goes
            // after that section for Below and before it otherwise, which includes On.
            const SectionPlace place = levelOf(targetId) == 0 ? SectionPlace::Child
                                       : position == TOrdersTree::Position::Below
                                               ? SectionPlace::After
                                               : SectionPlace::Before;
            int newId = 0;
            // When AddSection returns false the tree is left as it is.
            if (m_orders->AddSection(*node, targetId, place, &newId))
                Rebuild(newId);
            return;
        }
        const int dragged = FocusedId();
        m_orders->MoveSectionTo(dragged, targetId, position == TOrdersTree::Position::Below);
        Rebuild(dragged);
    });
}

void TfmNCOrders::RenameOrder(QTreeWidgetItem *item)
{
    // Only orders are renamed. An unchanged name is ignored, which also filters out itemChanged
    // signals from other data changes.
    const int id = item->data(0, IdRole).toInt();
    const NCOrderRow *r = m_orders->Row(id);
    if (!r || !r->IsOrder() || item->text(0) == r->name)
        return;
    const QString name = item->text(0);
    run([&] { m_orders->Rename(id, name); });
    // A refused name goes back to the stored one.
    QMetaObject::invokeMethod(
            this, [this, id] { Rebuild(id); }, Qt::QueuedConnection);
}

void TfmNCOrders::newOrder()
{
    SaveText();
    // The flag disables the New Order action while NewOrder runs, and Reset clears it on every
    // exit, including an exception.
    m_newOrderRunning = true;
    updateActions();
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_newOrderRunning};
    int id = 0;
    try {
        id = m_orders->NewOrder();
    } catch (...) {
        // On failure the tree is rebuilt around the current focus and the exception is rethrown so
        // run reports it.
        Rebuild(FocusedId());
        throw;
    }
    Rebuild(id);
}

void TfmNCOrders::deleteFocused()
{
    const int id = FocusedId();
    const QTreeWidgetItem *item = OrdersTree->currentItem();
    // The next focus is the next sibling, else the previous one, else the parent order, else 0
    // (the first order). Deleting the last of three sections focuses the second; deleting an only
    // section focuses its order.
    int next = 0;
    if (item) {
        QTreeWidgetItem *parent = item->parent();
        const int index
                = parent ? parent->indexOfChild(const_cast<QTreeWidgetItem *>(item))
                         : OrdersTree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item));
        const int count = parent ? parent->childCount() : OrdersTree->topLevelItemCount();
        const auto at = [&](int i) {
            return (parent ? parent->child(i) : OrdersTree->topLevelItem(i))
                    ->data(0, IdRole)
                    .toInt();
        };
        next = index + 1 < count ? at(index + 1)
               : index > 0       ? at(index - 1)
                                 : (parent ? parent->data(0, IdRole).toInt() : 0);
    }
    // Unsaved edits of the deleted row are dropped, because SaveText sees no shown row.
    m_shownId = 0; // the text goes with its row
    if (m_orders->Delete(id))
        Rebuild(next);
    else
        m_shownId = id;
}

void TfmNCOrders::moveFocused(bool up)
{
    SaveText();
    const int id = FocusedId();
    m_orders->MoveSection(id, up);
    Rebuild(id);
}

void TfmNCOrders::confirmFocused()
{
    // The confirmation right is checked before anything is saved or shown.
    RequireRight(QStringLiteral("actNCOrdersConfirmOrder"));
    SaveText();
    const int id = FocusedId();
    if (levelOf(id) != 0)
        throw LxError(LxTr("Приказ не найден."));
    // The confirmation removes the unconfirmed order in its own transaction.
    if (ConfirmOrder && ConfirmOrder(id)) {
        // A confirmed order leaves the unconfirmed list, so the data is reopened and the focus
        // goes back to the first order.
        m_orders->Open();
        Rebuild(0);
    }
}

void TfmNCOrders::PreviewOrder()
{
    SaveText();
    const int id = FocusedId();
    if (levelOf(id) != 0)
        throw LxError(LxTr("Приказ не найден."));
    // The file is not removed automatically, so it outlives this object for the preview and the
    // external editor. The XXXXXX becomes unique characters.
    const QString dir
            = m_application ? m_application->TempDir() : QDir::tempPath() + QLatin1Char('/');
    QTemporaryFile file(dir + QStringLiteral("orderXXXXXX.rtf"));
    file.setAutoRemove(false);
    if (!file.open())
        throw LxError(LxTr("Файл просмотра не создан: %1").arg(file.errorString()));
    const QByteArray rtf = Editor->RichText();
    if (file.write(rtf) != rtf.size())
        throw LxError(LxTr("Файл просмотра не записан: %1").arg(file.errorString()));
    file.close();
    ShowPreview(file.fileName());
}

void TfmNCOrders::showPrintPreview(const QString &fileName)
{
    // The document and the preview dialog live until exec returns, so the paint lambda may hold
    // the document by reference.
    QTextDocument document;
    rtf::Reader reader;
    if (!reader.readFile(fileName, &document))
        throw LxError(reader.errorString());
    QPrinter printer(QPrinter::HighResolution);
    // The order's page: A4 (595 x 842 points), margins 71 left, 57 top, 43 right, 57 bottom.
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(595, 842), QPageSize::Point),
                                      QPageLayout::Portrait,
                                      QMarginsF(71, 57, 43, 57),
                                      QPageLayout::Point));
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(LxTr("Просмотр приказа"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&document](QPrinter *target) {
        document.print(target);
    });
    if (auto *bar = preview.findChild<QToolBar *>()) {
        bar->addSeparator();
        // xdg-open hands the RTF file to the desktop's default application for it.
        bar->addAction(LxTr("Открыть в текстовом редакторе"), this, [fileName] {
            if (!QProcess::startDetached(QStringLiteral("xdg-open"), {fileName}))
                MsgError(LxTr("Не удалось открыть %1").arg(fileName));
        });
    }
    preview.exec();
}

void TfmNCOrders::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The editor is initialised on the first show only, but the text is reloaded on every show.
    if (!m_initialised) {
        Editor->Initialise();
        m_initialised = true;
    }
    ShowText();
    updateActions();
}

void TfmNCOrders::closeEvent(QCloseEvent *event)
{
    // An in-place rename in progress ends (and is saved) when the editor loses the focus.
    if (QWidget *editor = QApplication::focusWidget(); editor && OrdersTree->isAncestorOf(editor))
        OrdersTree->setFocus();
    SaveText();
    saveSettings();
    event->accept();
}

void TfmNCOrders::loadSettings()
{
    QDomDocument document = AppSettings();
    // Unlike the confirmed-orders window, no default size is set when there is no settings
    // document.
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        const QByteArray geometry = QByteArray::fromBase64(
                settings.ReadString(SettingsSection, QStringLiteral("Geometry"), {}).toLatin1());
        if (!geometry.isEmpty())
            restoreGeometry(geometry);
        else
            resize(1100, 720);
        Editor->SetToolBarVisible(settings.ReadBool(
                SettingsSection, QStringLiteral("StandardToolBar_Visible"), true));
        Editor->SetRulerVisible(
                settings.ReadBool(SettingsSection, QStringLiteral("pnRuler_Visible"), true));
        // Defaults are 260 for the template pane and 220 for the orders tree. Each other pane gets
        // the rest, but at least 200.
        const int left = settings.ReadInteger(SettingsSection, QStringLiteral("pnLeft.Width"), 260);
        const int top = settings.ReadInteger(SettingsSection, QStringLiteral("pnTop.Height"), 220);
        pnLeft->setSizes({left, std::max(width() - left, 200)});
        pnTop->setSizes({top, std::max(height() - top, 200)});
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}

void TfmNCOrders::saveSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        // The same keys and formats that loadSettings reads: geometry as Base64, the editor's
        // toolbar and ruler visibility, and the first pane size of each splitter.
        settings.WriteString(SettingsSection,
                             QStringLiteral("Geometry"),
                             QString::fromLatin1(saveGeometry().toBase64()));
        settings.WriteBool(SettingsSection,
                           QStringLiteral("StandardToolBar_Visible"),
                           Editor->ToolBarVisible());
        settings.WriteBool(
                SettingsSection, QStringLiteral("pnRuler_Visible"), Editor->RulerVisible());
        settings.WriteInteger(
                SettingsSection, QStringLiteral("pnLeft.Width"), pnLeft->sizes().value(0));
        settings.WriteInteger(
                SettingsSection, QStringLiteral("pnTop.Height"), pnTop->sizes().value(0));
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}
