#pragma once

#include "gridlayout.h"

#include <QDate>
#include <QDomDocument>
#include <QHash>
#include <QKeySequence>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QDateEdit;
class QDockWidget;
class TDockableForm;
class TDockHandler;
class TDockPanel;
class TfmFavorites;
class TfmFilter;
class TfmFieldsVis;
class QLabel;
class QMenu;
class QTimer;
class TStudentGrid;
class TStudentGridDelegate;
class TStudentListModel;
class TStudentRegister;
class IRegisterWindowHost;
class TXMLIniFile;

namespace fb {
class DataSet;
} // namespace fb

// The host's main window: the student register's grid, the menus and tool bars of the
// user-interface definition, the status bar and the register's own commands. The register
// itself (data set, modes, commands with their journal rows) is TStudentRegister; the window
// binds the grid to it and answers its selection.
class TfmStudentList : public QMainWindow
{
    Q_OBJECT

public:
    // Parts of the window state kept in the user's settings.
    enum WindowStateFlag {
        wsFilter = 1,
        wsGridLayout = 2,
        wsDocking = 4,
        wsFrozeLayout = 16,
    };

    // Without a host (tests of the bare window) nothing is read from or stored in settings.
    // Opening a register that cannot be read throws: the start ends.
    explicit TfmStudentList(IRegisterWindowHost *host, QWidget *parent = nullptr);
    ~TfmStudentList() override;

    // The register; null before a login (the window then offers only its frame commands).
    TStudentRegister *Register() const { return m_register; }
    fb::DataSet *Students() const;

    QAction *Action(const QString &name) const { return m_actions.value(name); }
    // Enables every action by the user's rights and by whether the window can run it now.
    void UpdateActions();
    TStudentGrid *Grid() const { return m_grid; }

    // The register's commands as the window runs them, on the grid's selection.
    // (Re)opens the register with the stored field list; with rebuild the columns are laid
    // out anew from the field repository and the default order is taken.
    void OpenList(bool rebuild);
    void Refresh();
    void RefreshFull();
    bool LocateStudent(const QVariant &studentId);
    int SelectedCount();
    // The whole grid as the selection (rows not fetched yet included).
    void SelectAll();
    bool IsEmpty() const;
    void CountRecords();
    qint64 CountResult() const;
    QDate StatusDate() const;
    void SetStatusDate(const QDate &date);
    bool LastData() const;
    void SetLastData(bool lastData);
    bool Archive() const;
    void SetArchive(bool archive);
    QString Order() const;
    // Sorts by the column (add: as a further sort column; the same column again turns the
    // direction) and reopens on the current student.
    void SortByColumn(int column, bool add);
    // Each asks before it changes anything (the question hook below).
    void DeleteSelected();
    void MoveSelectedToArchive(bool toArchive);

    bool FrozeLayout() const;
    void SetFrozeLayout(bool froze);
    // The stored field list of the register, or the main fields when none is stored.
    QString StoredFields() const;
    void UpdateStatusBar();
    void CopyToClipboard();

    void SaveSelection(const QString &fileName);
    // Marks the rows of the file's students present in the register (from the first row on,
    // until as many are marked as the file names).
    void LoadSelection(const QString &fileName);
    void SaveGridLayout(const QString &fileName);
    // Takes the file's field list and column layout; a broken file or one of another version
    // is reported and changes nothing.
    void LoadGridLayout(const QString &fileName);

    void LoadWindowState(int flags);
    void SaveWindowState(int flags);

    // The filter and favourites panels, docked in the left area.
    TfmFilter *FilterPanel() const { return m_fmFilter; }
    TfmFavorites *FavoritesPanel() const { return m_fmFavorites; }
    QDockWidget *FilterDock() const;
    QDockWidget *FavoritesDock() const;
    // True when the list is open and the filter has a condition on the field (case ignored);
    // with anyCondition false only a switched-on one counts.
    bool HasCondition(const QString &field, bool anyCondition) const;
    // Puts the panel's conditions into force (the register reopens only when they changed).
    void FilterChanged();
    // Switches the filter on or off.
    void ApplyFilter(bool on);
    // The column choice dialog; runs it through the hook when one is set (tests answer).
    void ChooseColumns();
    std::function<void(TfmFieldsVis &dialog)> RunFieldsDialog;

    // Asked before deleting or moving students (message boxes by default; tests answer).
    std::function<bool(const QString &question)> Confirm;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class GridSelection;
    // One command of the window: its action, caption, default key, handler and the rule that
    // enables it besides the user's right (none: always).
    struct OwnAction
    {
        const char *name;
        const char *caption;
        QKeySequence key;
        std::function<void()> handler;
        std::function<bool()> enabled;
        int checkable = 0; // 1: a checkable action
    };

    void buildUserInterface();
    void buildFrameMenu();
    void buildStatusBar();
    void buildPopupMenu();
    void buildGrid();
    void buildPanels();
    // The default arrangement: both panels shown, favourites above the filter.
    void defaultDocking();
    bool restoreDocking(const QString &text);
    QString dockingText() const;
    // Grey titles on the columns with a switched-on condition while the filter is on.
    void showFilteredTitles();
    // The register's field of the grid's current column, empty when none.
    QString currentField() const;
    void addCurrentCellCondition();
    void createOwnActions();
    QList<OwnAction> ownActions();
    QList<OwnAction> fileActions();
    QAction *ownAction(const OwnAction &own);
    // Runs the window's handler of the action; an error is shown, not passed on.
    void runHandler(const QString &name);
    void fitColumns();
    TXMLIniFile props() const;
    QString storedValue(const QString &key) const;
    void storeValue(const QString &key, const QString &value);
    // Keeps the register's field list and order in the user's settings for the next start.
    void saveListState();
    void askLastData();
    // Takes the date of the status-date editor; the focus goes back to the grid when asked.
    void applyStatusDate(const QDate &date, bool focusGrid);
    void aboutToReopen();
    void reopened(bool rebuild);
    void afterOpen();
    void beforeClose();
    void showSortMarkers();
    // The grid's current row follows the data set's (fetching the rows up to it).
    void followCurrentRow();
    void selectionChanged();
    void checkSelectionChange();
    // Asks the register's question about the selected rows; the rows when the user agreed.
    QList<int> askAboutSelection(const QString &question);
    QString askFileName(bool save, const QString &title, const QString &filter, const QString &ext);
    void restoreGeometryFromSettings();
    void saveGeometryToSettings();
    bool ask(const QString &question);
    // The caption names the user and, when not the main register now, the mode and the date.
    void updateTitle();
    void showStatusDate();

    IRegisterWindowHost *m_host;
    std::unique_ptr<GridSelection> m_selection;
    QDomDocument m_menuDocument; // kept for the window's life: actions refer to it
    QHash<QString, QAction *> m_actions;
    QHash<QString, std::function<void()>> m_handlers;
    QHash<QString, std::function<bool()>> m_enablers;
    QMenu *m_popupMenu = nullptr;
    QLabel *m_lbStatusDate = nullptr;
    QLabel *m_statusCount = nullptr;
    QLabel *m_statusRow = nullptr;
    QLabel *m_statusName = nullptr;
    QDateEdit *m_dateEdit = nullptr;
    QTimer *m_statusTimer = nullptr;
    QTimer *m_selectionTimer = nullptr;

    TStudentRegister *m_register = nullptr;
    TStudentListModel *m_model = nullptr;
    TStudentGrid *m_grid = nullptr;
    TStudentGridDelegate *m_delegate = nullptr;
    TfmFilter *m_fmFilter = nullptr;
    TfmFavorites *m_fmFavorites = nullptr;
    TDockHandler *m_dockHandler = nullptr;
    TDockPanel *m_pnLeft = nullptr;
    TDockableForm *m_dockFilter = nullptr;
    TDockableForm *m_dockFavorites = nullptr;
    bool m_dockingLoaded = false;
    QDomDocument m_localSettings;    // the favourites' store of a window without a host
    GridLayout::Values m_keptLayout; // the columns' arrangement across a reopening
    int m_keptColumn = -1;           // the current column across a reopening
    bool m_creating = false;
    bool m_lastWholeGrid = false;
    int m_lastMarked = 0;
    bool m_closing = false;
};
