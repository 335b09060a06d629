/*
 * Drives real dock panels, dockable windows and floating tab hosts in a shown main window. It
 * checks panel sizes, tab hosts that dissolve, and the arrangement text saved and restored through
 * the dock handler. DockWindow builds the same starting layout for each test. Docking and resizing
 * take effect through queued events, so each change is followed by settle before anything is
 * measured. A second DockWindow receives the first one's text, so restoring is tested on a
 * separate set of windows with the same names.
 */
#include <lxlib/dockableform.h>
#include <lxlib/dockhandler.h>
#include <lxlib/dockpanel.h>
#include <lxlib/pagecontrolhost.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with left, right and top panels and four dockable test windows.
class DockWindow
{
public:
    // Start layout: fmOne and fmTwo in the left panel, fmThree and fmFour in the right one, with
    // fmFour tabbed onto fmThree through the second argument of Dock. The top panel stays empty.
    DockWindow()
    {
        window->setCentralWidget(new QLabel("grid"));
        window->resize(1000, 700);
        for (Qt::DockWidgetArea area :
             {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea})
            new TDockPanel(handler, area);
        for (const char *name : {"fmOne", "fmTwo", "fmThree", "fmFour"}) {
            auto *form = new TDockableForm(handler, name, QString(name).mid(2));
            form->setWidget(new QLabel(name));
            forms << form;
        }
        left()->Dock(forms[0]);
        left()->Dock(forms[1]);
        right()->Dock(forms[2]);
        right()->Dock(forms[3], forms[2]);
        window->show();
        settle();
    }

    // Five rounds of processEvents let events queued during earlier rounds, such as layout and
    // resize passes, be handled before a test measures.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    TDockPanel *left() const { return handler.FindPanel("pnLeft"); }
    TDockPanel *right() const { return handler.FindPanel("pnRight"); }
    TDockPanel *top() const { return handler.FindPanel("pnTop"); }

    // window must be declared before handler, because members are initialised in declaration order
    // and handler is bound to window.get().
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    TDockHandler &handler = TDockHandler::For(window.get());
    QList<TDockableForm *> forms;
};

TEST(DockPanel, SizeIsZeroWithoutAWindowAndTheRememberedOneWhenOneComesBack)
{
    DockWindow w;
    EXPECT_EQ(w.top()->Size(), 0);
    EXPECT_EQ(w.left()->Size(), 200);
    w.window->resizeDocks({w.forms[0]}, {260}, Qt::Horizontal);
    DockWindow::settle();
    EXPECT_EQ(w.left()->Size(), 260);
    // With both its windows hidden the left panel drops to 0, and showing one again brings back
    // the 260 it had.
    w.forms[0]->SetVisible(false);
    w.forms[1]->SetVisible(false);
    DockWindow::settle();
    EXPECT_EQ(w.left()->Size(), 0);
    EXPECT_FALSE(w.forms[1]->Visible());
    w.forms[1]->SetVisible(true);
    DockWindow::settle();
    EXPECT_TRUE(w.forms[1]->Visible());
    EXPECT_EQ(w.left()->Size(), 260);
    // Dragged below the minimum, the panel comes back to it at the next refresh.
    w.window->resizeDocks({w.forms[1]}, {20}, Qt::Horizontal);
    DockWindow::settle();
    w.handler.Refresh();
    DockWindow::settle();
    EXPECT_GE(w.left()->Size(), TDockPanel::MinSize);
    EXPECT_LT(w.left()->Size(), 100);
    // A window docked into an empty panel takes the panel's remembered size.
    w.forms[0]->SetVisible(true);
    // An iWidth of 120 set on the empty top panel is the size that the first window docked into it
    // takes, read back through Size.
    w.top()->iWidth = 120;
    w.top()->Dock(w.forms[0]);
    DockWindow::settle();
    EXPECT_EQ(w.top()->Size(), 120);
}

TEST(DockPanel, AFloatingTabGroupDissolvesAtOneTab)
{
    DockWindow w;
    // Three windows move out of their panels into the host as tabs. Both of the left panel's
    // windows are among them, which is why the left panel falls to 0.
    auto *host = new TPageControlHost(w.handler, w.handler.NewHostName());
    for (TDockableForm *form : w.forms.mid(0, 3))
        ASSERT_TRUE(host->Dock(form));
    host->setGeometry(300, 200, 320, 240);
    host->show();
    DockWindow::settle();
    EXPECT_EQ(w.forms[0]->Host(), host);
    EXPECT_EQ(w.left()->Size(), 0); // its windows left it
    // A window of Tag 1 or 2 never becomes a tab, in a host or a panel.
    w.forms[3]->Tag = 2;
    EXPECT_FALSE(host->Dock(w.forms[3]));
    w.right()->Dock(w.forms[3], w.forms[2]);
    EXPECT_TRUE(w.window->tabifiedDockWidgets(w.forms[3]).isEmpty());

    QPointer<TPageControlHost> watched(host);
    host->Undock(w.forms[0]);
    DockWindow::settle();
    ASSERT_FALSE(watched.isNull()); // two tabs are left
    EXPECT_TRUE(w.forms[0]->isFloating());
    EXPECT_EQ(w.handler.GetPageControlHostCount(), 1);
    // The host's place is taken before the second undock, because when the host dissolves the one
    // tab left must take over exactly this geometry.
    const QRect place = host->geometry();
    host->Undock(w.forms[1]);
    DockWindow::settle();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(w.handler.GetPageControlHostCount(), 0);
    EXPECT_TRUE(w.forms[2]->isFloating());
    EXPECT_TRUE(w.forms[2]->Visible());
    EXPECT_EQ(w.forms[2]->geometry(), place);
}

TEST(DockPanel, TheArrangementComesBackThroughTheHandler)
{
    DockWindow w;
    // Sets fmOne to 150 and fmTwo to 400 high and the left panel to 240 wide. Raising fmFour makes
    // it the active tab of the right panel, and fmTwo is hidden.
    w.window->resizeDocks({w.forms[0], w.forms[1]}, {150, 400}, Qt::Vertical);
    w.window->resizeDocks({w.forms[0]}, {240}, Qt::Horizontal);
    w.forms[3]->raise();
    w.forms[1]->SetVisible(false);
    DockWindow::settle();
    const QString text = w.handler.GetAsString();
    EXPECT_TRUE(text.endsWith("Version=1")) << text.toStdString();

    // A fresh set of windows with the same names receives the text, so a pass shows the layout was
    // restored rather than left where it was.
    DockWindow other;
    ASSERT_TRUE(other.handler.SetAsString(text)) << text.toStdString();
    DockWindow::settle();
    EXPECT_EQ(other.window->dockWidgetArea(other.forms[0]), Qt::LeftDockWidgetArea);
    EXPECT_EQ(other.left()->Size(), 240);
    EXPECT_FALSE(other.forms[1]->Visible());
    EXPECT_TRUE(other.window->tabifiedDockWidgets(other.forms[2]).contains(other.forms[3]));
    EXPECT_EQ(other.right()->GetPanel().layout.activeTab, "fmFour");
    const auto read = TDockArrangement::Parse(other.handler.GetAsString());
    const auto written = TDockArrangement::Parse(text);
    ASSERT_TRUE(read && written);
    // Hidden windows and tabs behind others keep no size of their own.
    ASSERT_EQ(read->panels.size(), written->panels.size());
    for (int i = 0; i < read->panels.size(); ++i) {
        const TDockArrangement::Panel &a = read->panels[i], &b = written->panels[i];
        SCOPED_TRACE(a.name.toStdString());
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.iWidth, b.iWidth);
        EXPECT_EQ(a.layout.docked, b.layout.docked);
        EXPECT_EQ(a.layout.tabGroups, b.layout.tabGroups);
        EXPECT_EQ(a.layout.activeTab, b.layout.activeTab);
        for (int c = 0; c < a.clients.size() && c < b.clients.size(); ++c)
            EXPECT_EQ(a.clients[c].visible, b.clients[c].visible);
    }

    // A floating group and a floating window; one stored off every screen comes back to one.
    auto *host = new TPageControlHost(w.handler, "pcTools");
    host->Dock(w.forms[2]);
    host->Dock(w.forms[3]);
    host->SetTabPos(1);
    host->SetActivePage(w.forms[2]);
    host->setGeometry(400, 300, 300, 200);
    host->show();
    w.forms[0]->setFloating(true);
    // Placed far off every screen, so the restore has to move fmOne back into the primary screen's
    // available area.
    w.forms[0]->setGeometry(-5000, -5000, 200, 150);
    DockWindow::settle();
    const QString floating = w.handler.GetAsString();
    ASSERT_TRUE(other.handler.SetAsString(floating)) << floating.toStdString();
    DockWindow::settle();
    ASSERT_EQ(other.handler.GetPageControlHostCount(), 1);
    // The restored host keeps the name pcTools, its tab order, active page, tab position and
    // geometry.
    TPageControlHost *restored = other.handler.GetPageControlHosts(0);
    EXPECT_EQ(restored->objectName(), "pcTools");
    EXPECT_EQ(restored->DockedControls(), (QList<TDockableForm *>{other.forms[2], other.forms[3]}));
    EXPECT_EQ(restored->ActivePage(), other.forms[2]);
    EXPECT_EQ(restored->TabPos(), 1);
    EXPECT_EQ(restored->geometry(), QRect(400, 300, 300, 200));
    EXPECT_TRUE(other.forms[0]->isFloating());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(
            other.forms[0]->geometry()));
}

TEST(DockPanel, ABrokenTextOrANonFloatingWindowKeepsThePlaces)
{
    DockWindow w;
    // before is the text of the untouched layout. Each refused text must leave it exactly as it
    // was.
    const QString before = w.handler.GetAsString();
    for (const QString &text : {QString(), QString("Version=2"), QString("\"DockPanels=pnLeft")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(w.handler.SetAsString(text));
        DockWindow::settle();
        EXPECT_EQ(w.handler.GetAsString(), before);
    }
    // A window that may not float stays docked whatever the text says.
    w.forms[0]->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    TDockArrangement loose;
    loose.floating << TDockArrangement::Window{"fmOne", 10, 10, 200, 200, true, true};
    ASSERT_TRUE(w.handler.SetAsString(loose.GetAsString()));
    DockWindow::settle();
    EXPECT_FALSE(w.forms[0]->isFloating());
    auto *host = new TPageControlHost(w.handler, "pc1");
    EXPECT_FALSE(host->Dock(w.forms[0]));
}

} // namespace
