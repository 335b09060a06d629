/*
 * Tests of the student register window's filter and favourites panels, run over the register
 * fixture's students. Each test works through the window: it adds conditions through the filter
 * panel, switches the filter with ApplyFilter or the window's actions, and reads the result back
 * from the students data set through names(). Window state goes to the application's settings
 * through SaveWindowState and comes back through LoadWindowState. The tests read those entries or
 * overwrite them to check both restoring and falling back. The fixture counts the register's
 * Reopened signal, so a test can see how many edits actually reached the data.
 */
#include "favoritesstore.h"
#include "fmfavorites.h"
#include "fmfieldsvis.h"
#include "fmfilter.h"
#include "fmstudentlist.h"
#include "pluginfixture.h"
#include "studentgrid.h"
#include "studentregister.h"

#include <lxlib/xmlinifile.h>
#include <velmfb/dataset.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

namespace {

using Op = TRegisterFilter::Op;

// The register window with its filter and favourites panels on the fixture's five students.
class FilterPanelsTest : public RegisterFixture
{
protected:
    // The rights file is copied after the base set-up and before start(), so the window finds it
    // when it builds its commands. If start() fails fatally, set-up stops before connect() reaches
    // for a window that was never made.
    void SetUp() override
    {
        RegisterFixture::SetUp();
        // The window's commands are enabled by the shipped rights, as for a real user.
        QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/../options/rights.cml"),
                    m_options.filePath("rights.cml"));
        ASSERT_NO_FATAL_FAILURE(start());
        // Must follow start(), because the register it listens to is reached through m_window.
        connect();
    }

    // Every Reopened emission bumps m_reopened. The tests compare the counter with a snapshot
    // taken before an edit, never with an absolute value.
    void connect()
    {
        QObject::connect(
                m_window->Register(), &TStudentRegister::Reopened, [this] { ++m_reopened; });
    }

    QStringList names()
    {
        fb::DataSet *students = m_window->Students();
        // Fetching everything first makes rowCount include rows the grid has not pulled in yet.
        // Without it, a long result would be cut short.
        students->fetchAll();
        QStringList result;
        // The names come in the data set's row order, which is what the list comparisons in the
        // tests rely on.
        for (int row = 0; row < students->rowCount(); ++row)
            result << students->value(row, "FIO").toString();
        return result;
    }

    // Wraps the application's settings anew on each call. The tests use it both to read what
    // SaveWindowState stored and to plant entries for LoadWindowState to read.
    TXMLIniFile settings() { return TXMLIniFile(m_application.Settings()); }

    int m_reopened = 0;
};

// A condition added to an empty panel showed its check box alone: the field column kept the
// width it had with no rows, and its caption appeared only after a restart.
TEST_F(FilterPanelsTest, AnAddedConditionShowsItsFieldAndOperator)
{
    TfmFilter *panel = m_window->FilterPanel();
    ASSERT_NE(panel, nullptr);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    // Every column is squeezed to 10 pixels before the condition is added. The later width check
    // can then pass only if the panel widened the columns for the new row.
    for (int column = 0; column < panel->Tree()->columnCount(); ++column)
        panel->Tree()->setColumnWidth(column, 10);
    QTreeWidgetItem *item = panel->AddCondition("GROUPNUM", Op::Exactly, {"21"});
    for (const int column : {int(TfmFilter::colField), int(TfmFilter::colOp)}) {
        SCOPED_TRACE(column);
        EXPECT_FALSE(item->text(column).isEmpty());
        // The column must be wider than the caption's drawn text, so the whole caption shows, not
        // just the check box.
        EXPECT_GT(panel->Tree()->columnWidth(column),
                  panel->Tree()->fontMetrics().horizontalAdvance(item->text(column)));
    }
}

TEST_F(FilterPanelsTest, AValueAppliesWhenItsEditorIsDoneNotPerKeystroke)
{
    TfmFilter *panel = m_window->FilterPanel();
    ASSERT_NE(panel, nullptr);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    // The filter is switched on first. The two checks around AddCondition show that a condition
    // without a value leaves it switched on.
    m_window->ApplyFilter(true);
    EXPECT_TRUE(m_window->Register()->Filter().Filtered());
    QTreeWidgetItem *item = panel->AddCondition("FIO", Op::Starts);
    EXPECT_TRUE(m_window->Register()->Filter().Filtered());
    // A condition without a value changes nothing in force.
    EXPECT_EQ(names().size(), 5);
    // Snapshot of the counter, so only reopenings caused by this edit are counted.
    const int before = m_reopened;
    panel->Tree()->setCurrentItem(item, TfmFilter::colValue1);
    panel->Tree()->editItem(item, TfmFilter::colValue1);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Each letter goes in as its own key event carrying the text, so the editor sees two separate
    // keystrokes. The unchanged counter afterwards shows that neither keystroke reopened the
    // register.
    for (const QChar letter : QString("ва"))
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(letter), {});
    EXPECT_EQ(editor->text(), "ва");
    EXPECT_EQ(m_reopened, before);
    // Return finishes the edit. Exactly one reopening must follow, and the lower-case value still
    // picks the capitalised name, so the match here does not depend on case.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits on the next turn of the loop
    EXPECT_EQ(m_reopened, before + 1);
    EXPECT_EQ(names(), QStringList{"Васильев"});
    EXPECT_TRUE(m_window->HasCondition("fio", false));

    // Switching the filter off keeps the conditions and shows everybody.
    m_window->Action("actStudentListApplyFilter")->trigger();
    EXPECT_EQ(names().size(), 5);
    EXPECT_EQ(m_window->Register()->Filter().ConditionCount(), 1);
    EXPECT_FALSE(m_window->Action("actStudentListApplyFilter")->isChecked());
    m_window->Action("actStudentListApplyFilter")->trigger();
    EXPECT_EQ(names(), QStringList{"Васильев"});

    // Clearing empties both the register's filter and the panel's tree, so all five students show
    // again.
    m_window->Action("actStudentListClearFilter")->trigger();
    EXPECT_EQ(names().size(), 5);
    EXPECT_EQ(panel->Tree()->topLevelItemCount(), 0);
}

TEST_F(FilterPanelsTest, TheStoredFilterComesBackAndABrokenOneKeepsTheFilter)
{
    // With the filter on and one condition, two of the five names contain the letters. That filter
    // is then saved as the stored text the later loads are compared against.
    m_window->ApplyFilter(true);
    m_window->FilterPanel()->AddCondition("FIO", Op::Contains, {"ор"});
    EXPECT_EQ(names(), QStringList({"Борисов", "Григорьев"}));
    m_window->SaveWindowState(TfmStudentList::wsFilter);
    const QString stored = settings().ReadString("TfmStudentList", "Filter", "");
    EXPECT_TRUE(TRegisterFilter::IsStoredForm(stored));

    // The register's filter is emptied so that only loading can bring the stored condition back,
    // both into the register and as one row of the panel.
    m_window->Register()->Filter().Clear();
    m_window->LoadWindowState(TfmStudentList::wsFilter);
    EXPECT_EQ(m_window->Register()->Filter().ToText(), stored);
    EXPECT_EQ(m_window->FilterPanel()->Tree()->topLevelItemCount(), 1);

    // From here on the log lines are captured, so the test can check that the rejected values were
    // reported.
    TestLog log;
    // A well-formed entry whose condition names a day February does not have. Loading it must keep
    // the filter already in force and log the bad value.
    settings().WriteString("TfmStudentList",
                           "Filter",
                           "<RegisterFilter Version=\"1\"><Condition Field=\"BIRTHDATE\" "
                           "Op=\"on\" V1=\"31.02.2024\"/></RegisterFilter>");
    m_window->LoadWindowState(TfmStudentList::wsFilter);
    EXPECT_EQ(m_window->Register()->Filter().ToText(), stored);
    EXPECT_FALSE(log.Lines("31.02.2024").isEmpty());
    // A filter stored in another form is dropped with a log line.
    settings().WriteString("TfmStudentList", "Filter", "object PSCFltBld1: TPSCFltBld end");
    m_window->LoadWindowState(TfmStudentList::wsFilter);
    EXPECT_EQ(m_window->Register()->Filter().ToText(), stored);
    EXPECT_FALSE(log.Lines("not in this version's form").isEmpty());
}

TEST_F(FilterPanelsTest, TheArrangementComesBackAndABrokenOneGivesTheDefault)
{
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    // By default both panels are visible, docked at the left, and the filter panel cannot float.
    QDockWidget *filter = m_window->FilterDock();
    QDockWidget *favourites = m_window->FavoritesDock();
    EXPECT_TRUE(filter->isVisible());
    EXPECT_TRUE(favourites->isVisible());
    EXPECT_EQ(m_window->dockWidgetArea(filter), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(filter->features() & QDockWidget::DockWidgetFloatable);
    // The favourites are above the filter.
    EXPECT_LT(favourites->geometry().top(), filter->geometry().top());

    // The filter panel is hidden before saving and shown again before loading. Loading must then
    // hide it again and uncheck the action that mirrors it.
    m_window->Action("actStudentListShowFilter")->trigger();
    EXPECT_FALSE(filter->isVisible());
    m_window->SaveWindowState(TfmStudentList::wsDocking);
    m_window->Action("actStudentListShowFilter")->trigger();
    EXPECT_TRUE(filter->isVisible());
    m_window->LoadWindowState(TfmStudentList::wsDocking);
    EXPECT_FALSE(filter->isVisible());
    EXPECT_TRUE(favourites->isVisible());
    EXPECT_FALSE(m_window->Action("actStudentListShowFilter")->isChecked());

    // Two panels as tabs of one group come back as that group, the chosen tab in front.
    filter->show();
    // tabifyDockWidget puts both panels into one tab group, and raise() brings the filter to the
    // front. The event loop runs so the group exists before it is checked.
    m_window->tabifyDockWidget(favourites, filter);
    filter->raise();
    QCoreApplication::processEvents();
    ASSERT_FALSE(m_window->tabifiedDockWidgets(filter).isEmpty());
    m_window->SaveWindowState(TfmStudentList::wsDocking);
    // The saved entry for a tabbed arrangement carries both a version marker and a DockPanels
    // part.
    const QString tabbed = settings().ReadString("TfmStudentList", "DockInfo", "");
    EXPECT_TRUE(tabbed.contains("Version=1")) << tabbed.toStdString();
    EXPECT_TRUE(tabbed.contains("DockPanels")) << tabbed.toStdString();
    // An empty entry restores the default arrangement, which has no tabs. The saved entry is then
    // written back to show that the group returns.
    settings().WriteString("TfmStudentList", "DockInfo", "");
    m_window->LoadWindowState(TfmStudentList::wsDocking);
    EXPECT_TRUE(m_window->tabifiedDockWidgets(filter).isEmpty());
    settings().WriteString("TfmStudentList", "DockInfo", tabbed);
    m_window->LoadWindowState(TfmStudentList::wsDocking);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_window->tabifiedDockWidgets(filter).isEmpty());
    // A panel behind another tab has no visible region, so a non-empty region shows the filter
    // came back as the front tab.
    EXPECT_FALSE(filter->visibleRegion().isEmpty());

    // Each value is broken in a different way: empty, another version, state that is not hex,
    // state the window cannot restore, or a DockPanels part holding unusable data. Every one must
    // give the default arrangement.
    for (const char *broken : {"",
                               "Version=2,Filter=1,Favorites=1,Width=150,State=00",
                               "Version=1,Filter=1,Favorites=1,Width=150,State=0102zz",
                               "Version=1,Filter=1,Favorites=1,Width=150,State=DEADBEEF",
                               "\"DockPanels=pnLeft=DockingData=DEADBEEF\",Version=1"}) {
        SCOPED_TRACE(broken);
        // The filter panel is hidden first, so seeing it visible after the load proves the default
        // was applied.
        filter->hide();
        settings().WriteString("TfmStudentList", "DockInfo", broken);
        m_window->LoadWindowState(TfmStudentList::wsDocking);
        EXPECT_TRUE(filter->isVisible());
        EXPECT_TRUE(favourites->isVisible());
        EXPECT_EQ(m_window->dockWidgetArea(filter), Qt::LeftDockWidgetArea);
    }
}

TEST_F(FilterPanelsTest, TheColumnDialogKeepsFilteredFieldsAndShowsAHiddenFieldChosen)
{
    // The filter on GROUPNUM makes that field a filtered one while the column dialog is open.
    m_window->ApplyFilter(true);
    m_window->FilterPanel()->AddCondition("GROUPNUM", Op::Exactly, {"21"});
    bool ran = false;
    // The hook takes the place of showing the dialog. It checks the list, picks the hidden
    // LASTNAME field, changes the order and accepts, all inside the call to ChooseColumns.
    m_window->RunFieldsDialog = [&ran](TfmFieldsVis &dialog) {
        ran = true;
        QListWidget *list = dialog.List();
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem *item = list->item(row);
            const QString name = item->data(Qt::UserRole).toString();
            EXPECT_NE(name, "STUDENTID"); // hidden in the repository
            if (name == "GROUPNUM") {
                // A field in force in the filter stays chosen and cannot be unchecked.
                EXPECT_FALSE(item->flags() & Qt::ItemIsEnabled);
                EXPECT_EQ(item->checkState(), Qt::Checked);
            }
            // LASTNAME is Visible="0" in the repository.
            if (name == "LASTNAME")
                item->setCheckState(Qt::Checked);
        }
        dialog.SortButton()->toggle(); // the choice survives the order's change
        dialog.accept();
    };
    m_window->ChooseColumns();
    // Without this check, a dialog that never ran would pass every check inside the hook.
    ASSERT_TRUE(ran);
    fb::DataSet *students = m_window->Students();
    const int lastName = students->fieldIndex("LASTNAME");
    ASSERT_GE(lastName, 0);
    EXPECT_FALSE(m_window->Grid()->isColumnHidden(lastName));
    EXPECT_GE(students->fieldIndex("GROUPNUM"), 0);
    // The new choice of columns is written to the settings at once, not only shown in the grid.
    EXPECT_TRUE(settings().ReadString("TfmStudentList", "Fields", "").contains("LASTNAME"));
    EXPECT_EQ(names().size(), 5);
}

TEST_F(FilterPanelsTest, FavouritesStoreSetAndDeleteThroughThePanel)
{
    TfmFavorites *panel = m_window->FavoritesPanel();
    // Every confirmation is answered yes, so the deletion further down goes ahead without a
    // dialog.
    panel->Confirm = [](const QString &) { return true; };
    m_window->ApplyFilter(true);
    // Adding needs a condition.
    panel->UpdateActions();
    EXPECT_FALSE(panel->Action("actFavoritesAdd")->isEnabled());
    m_window->FilterPanel()->AddCondition("FIO", Op::Starts, {"д"});
    const QString wanted = m_window->Register()->Filter().ToText();
    // A new folder becomes the current item with its name being edited. The editor is closed and
    // the folder selected, so Add has a folder to put the favourite into.
    panel->Action("actFavoritesNewFolder")->trigger();
    QTreeWidgetItem *folder = panel->Tree()->currentItem();
    ASSERT_NE(folder, nullptr);
    panel->Tree()->closePersistentEditor(folder, 0);
    folder->setSelected(true);
    // The test calls UpdateActions itself after each change of selection, so Add's enabled state
    // reflects that selection.
    panel->UpdateActions();
    ASSERT_TRUE(panel->Action("actFavoritesAdd")->isEnabled());
    // The favourite is added under the selected folder and holds the register's filter text as it
    // stood when added.
    panel->Action("actFavoritesAdd")->trigger();
    QTreeWidgetItem *favourite = panel->Tree()->currentItem();
    ASSERT_EQ(favourite->parent(), folder);
    favourite->setText(0, "Дмитриевы");
    // Renaming the tree item changes the caption of the stored element, while its content stays
    // the filter text.
    EXPECT_EQ(TFavoritesStore::Caption(panel->ElementOf(favourite)), "Дмитриевы");
    EXPECT_EQ(TFavoritesStore::Content(panel->ElementOf(favourite)), wanted);
    // Under a filter nothing can be added.
    panel->Tree()->clearSelection();
    favourite->setSelected(true);
    panel->UpdateActions();
    EXPECT_FALSE(panel->Action("actFavoritesAdd")->isEnabled());

    m_window->Action("actStudentListClearFilter")->trigger();
    EXPECT_EQ(names().size(), 5);
    panel->Tree()->setCurrentItem(favourite);
    // Set applies the favourite's stored filter to the cleared register, leaving only the one name
    // it picks.
    panel->Action("actFavoritesSet")->trigger();
    EXPECT_EQ(names(), QStringList{"Дмитриев"});

    // The folder and its chosen child go together, once.
    folder->setSelected(true);
    favourite->setSelected(true);
    // With both a folder and its child selected, the child is deleted along with the folder and
    // not a second time. The fresh store read from the settings shows the deletion was saved there
    // too.
    panel->Action("actFavoritesDelete")->trigger();
    EXPECT_EQ(panel->Tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(TFavoritesStore::Children(TFavoritesStore(m_application.Settings()).Root(true))
                        .isEmpty());
}

TEST_F(FilterPanelsTest, FilteredColumnsHaveGreyTitlesWhileTheFilterIsOn)
{
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    m_window->FilterPanel()->AddCondition("FIO", Op::Starts, {"б"});
    m_window->FilterPanel()->AddCondition("GROUPNUM", Op::Exactly, {"21"});
    // Grabs the header as an image and samples one pixel 4 pixels into the field's section, at
    // half the header's height.
    const auto titleColour = [this](const char *field) {
        TGridHeader *header = m_window->Grid()->Header();
        const int column = m_window->Students()->fieldIndex(field);
        const QImage image = header->grab().toImage();
        return image.pixelColor(header->sectionViewportPosition(column) + 4, header->height() / 2);
    };
    const QColor grey(176, 176, 176);
    // With the filter off, the column stays untinted even though it has conditions.
    m_window->ApplyFilter(false);
    EXPECT_NE(titleColour("FIO"), grey);
    m_window->ApplyFilter(true);
    EXPECT_EQ(names(), QStringList{"Борисов"});
    for (const char *field : {"FIO", "GROUPNUM"}) {
        SCOPED_TRACE(field);
        const QColor colour = titleColour(field);
        // Up to 16 of difference is allowed in red and blue.
        EXPECT_LE(std::abs(colour.red() - grey.red()), 16) << colour.name().toStdString();
        EXPECT_LE(std::abs(colour.blue() - grey.blue()), 16) << colour.name().toStdString();
    }
    // COURSE has no condition, so its title stays untinted while the filter is on.
    EXPECT_NE(titleColour("COURSE"), grey);
}

// The rows of a filter came where the old rows had been scrolled to, with the current row (the
// student the commands act on) out of sight: the current cell stood in the hidden key column,
// which a grid does not scroll to.
TEST_F(FilterPanelsTest, AFilterShowsItsCurrentRow)
{
    // More than the first chunk the grid reads, so that the rows come as the grid scrolls.
    sql("set term ^;\n"
        "execute block as declare i integer = 0; begin\n"
        "  while (i < 300) do begin\n"
        "    insert into STUDENTS (STUDENTID, FIO, GROUPNUM, OWNER)\n"
        "      values (200 + :i, 'Петров ' || lpad(:i, 3, '0'), '22', 'SYSDBA');\n"
        "    i = i + 1;\n"
        "  end\n"
        "end^\n"
        "set term ;^");
    // The register is refreshed so the window sees the 300 inserted rows.
    m_window->Register()->Refresh();
    // A low window shows only a few rows, so scrolling to the bottom moves far away from the first
    // rows.
    m_window->resize(900, 320);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    QTableView *grid = m_window->Grid();
    m_window->FilterPanel()->AddCondition("GROUPNUM", Op::Exactly, {"22"});
    const int fio = m_window->Students()->fieldIndex("FIO");
    // The first pass applies the filter, whose current row must be its first row. The second pass
    // removes it, with the user's own cell (row 3 in FIO) set beforehand, and that cell must stay
    // current.
    for (const bool filtered : {true, false}) {
        SCOPED_TRACE(filtered);
        if (!filtered) // the user's own cell this time
            grid->setCurrentIndex(grid->model()->index(3, fio));
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        ASSERT_GT(grid->verticalScrollBar()->value(), 0);
        m_window->ApplyFilter(filtered);
        QCoreApplication::processEvents();
        const QModelIndex current = grid->currentIndex();
        ASSERT_TRUE(current.isValid());
        EXPECT_FALSE(grid->isColumnHidden(current.column()));
        EXPECT_EQ(m_window->Students()->value(current.row(), "FIO").toString(),
                  filtered ? "Петров 000" : "Андреев");
        EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(current)));
    }
}

} // namespace
