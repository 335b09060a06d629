/*
 * A dialog that shows a database tree of confirmed orders beside a read-only rich-text view of the
 * focused order. The constructor builds the splitter, the tree bound to the TConfirmedOrders
 * transaction, the editor and one delete action. Open loads the tree's level definition from the
 * options path, refreshes the tree and then restores settings. Each change of the current item
 * calls ShowFocused; failures are logged and passed to ShowError. Geometry, splitter width and
 * tree path are read in loadSettings and written in done.
 */
#include "fmconfirmedorders.h"

#include "frdbtree.h"
#include "freditor.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Section of the application settings document that holds this window's values.
const QString SettingsSection = QStringLiteral("TfmConfirmedOrders");

} // namespace

TfmConfirmedOrders::TfmConfirmedOrders(IVelmApplication *application, QWidget *parent)
    : QDialog(parent, Qt::Window)
    , m_orders(std::make_unique<TConfirmedOrders>(application))
{
    setObjectName(QStringLiteral("fmConfirmedOrders"));
    setWindowTitle(LxTr("Утвержденные приказы"));
    setProperty("HelpContext", 2400);
    ShowError = [](const QString &message) { MsgError(message); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnLeft = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(pnLeft);
    Tree = new TfrDBTree(pnLeft);
    Tree->SetTransaction(&m_orders->Transaction());
    Editor = new TfrEditor(pnLeft);
    Editor->Initialise();
    // The view only shows orders; the delete action is the one change allowed.
    Editor->SetReadOnly(true);
    Editor->AllowProtectedChange = true;
    Editor->SetToolBarVisible(false);
    Editor->SetRulerVisible(false);

    Actions = new TWindowActions(this);
    Actions->ShowError = [this](const QString &message) { ShowError(message); };
    // Without DM every right counts as granted. The action is enabled only while the current item
    // is at the record level.
    Actions->HasRight = [](const QString &name) { return !DM || DM->HasRight(name); };
    Actions->Add({{"actCOrdersDelete",
                   LxTrNoop("Удалить приказ"),
                   QKeySequence(Qt::Key_Delete),
                   [this] { DeleteFocused(); },
                   [this] { return Tree->IsRecord(Tree->currentItem()); },
                   false,
                   true}});
    if (QAction *remove = Actions->Action(QStringLiteral("actCOrdersDelete"))) {
        // Two shortcuts for one action; adding it to the tree registers it with that widget as
        // well.
        remove->setShortcuts(
                {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_Delete)});
        Tree->addAction(remove);
    }

    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] {
        // A failure to read the order is logged and reported rather than escaping the signal
        // handler. Actions are updated in any case, because enabling depends on the new current
        // item.
        try {
            ShowFocused();
        } catch (const std::exception &error) {
            Log(ErrorMessage(error), elAppException);
            ShowError(ErrorMessage(error));
        }
        Actions->Update();
    });
}

void TfmConfirmedOrders::Open()
{
    // A missing or broken orderstree.xml is reported, but the settings still load and the window
    // opens with an empty tree.
    try {
        Tree->Load(
                GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("orderstree.xml")));
        Tree->Refresh();
    } catch (const std::exception &error) {
        Log(ErrorMessage(error), elAppException);
        ShowError(ErrorMessage(error));
    }
    loadSettings();
    Actions->Update();
}

TfmConfirmedOrders::~TfmConfirmedOrders() = default;

void TfmConfirmedOrders::ShowFocused()
{
    // RecID is invalid above the record level, so the text stays empty. An empty text is replaced
    // by a minimal empty RTF document, and loading is not counted as an edit.
    const QVariant id = Tree->RecID(Tree->currentItem());
    const QByteArray text = id.isValid() ? m_orders->Order(id.toLongLong()).text : QByteArray();
    Editor->SetRichText(text.isEmpty() ? QByteArrayLiteral("{\\rtf1\\ansi }") : text);
    Editor->SetModified(false);
}

void TfmConfirmedOrders::DeleteFocused()
{
    QTreeWidgetItem *item = Tree->currentItem();
    if (!Tree->IsRecord(item))
        return;
    // Delete returning false leaves the item and the view as they were.
    if (!m_orders->Delete(Tree->RecID(item).toLongLong()))
        return;
    // The item goes only after the row is deleted; the view is then refreshed explicitly for the
    // new current item.
    delete item;
    ShowFocused();
    Actions->Update();
}

void TfmConfirmedOrders::contextMenuEvent(QContextMenuEvent *event)
{
    // The pop-up menu belongs to orders, not to the levels above them.
    if (!Tree->IsRecord(Tree->currentItem()) || !Tree->geometry().contains(event->pos()))
        return;
    QMenu menu(this);
    menu.addAction(Actions->Action(QStringLiteral("actCOrdersDelete")));
    menu.exec(event->globalPos());
}

// With no settings document the window just takes 900 by 600. Otherwise the tree pane defaults to
// 280 and the editor gets the rest but at least 200: a width of 900 gives {280, 620}. Errors are
// logged only, so bad settings never stop the window from opening.
void TfmConfirmedOrders::loadSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull()) {
        resize(900, 600);
        return;
    }
    try {
        TXMLIniFile settings(document);
        const QByteArray geometry = QByteArray::fromBase64(
                settings.ReadString(SettingsSection, QStringLiteral("Geometry"), {}).toLatin1());
        if (!geometry.isEmpty())
            restoreGeometry(geometry);
        else
            resize(900, 600);
        const int left = settings.ReadInteger(SettingsSection, QStringLiteral("pnLeft.Width"), 280);
        pnLeft->setSizes({left, std::max(width() - left, 200)});
        Tree->SetPath(settings.ReadString(SettingsSection, QStringLiteral("OrdersPath"), {}));
    } catch (const std::exception &error) {
        Log(ErrorMessage(error), elError);
    }
}

void TfmConfirmedOrders::saveSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        // Geometry is stored as Base64 text and decoded the same way in loadSettings.
        // sizes().value(0) gives 0 if the splitter has no panes.
        settings.WriteString(SettingsSection,
                             QStringLiteral("Geometry"),
                             QString::fromLatin1(saveGeometry().toBase64()));
        settings.WriteInteger(
                SettingsSection, QStringLiteral("pnLeft.Width"), pnLeft->sizes().value(0));
        settings.WriteString(SettingsSection, QStringLiteral("OrdersPath"), Tree->Path());
    } catch (const std::exception &error) {
        Log(ErrorMessage(error), elError);
    }
}

void TfmConfirmedOrders::done(int result)
{
    // Saved before the base class closes the dialog, while its geometry still reflects the open
    // window.
    saveSettings();
    QDialog::done(result);
}
