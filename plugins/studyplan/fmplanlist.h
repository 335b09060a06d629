#pragma once

#include "planlist.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QSplitter;
class QTableView;
class QTimer;
class TPlansListModel;
class TWindowActions;
class TXMLIniFile;

// The curricula windows' common part over a TPlanList: on the left the filters "Учебный год",
// "Семестр", "Специальность" and "Поток" above the list of curricula, on the right the header
// of the current curriculum above the content a subclass gives; the commands on whole
// curricula (create, edit, delete, copy, paste, confirm, deliver, export), the save question on
// closing, on leaving the window and on filter changes, and the settings.
//
// A change of a filter asks about unsaved changes first (Cancel puts the filter back) and
// reads the list 500 ms after the last change. The placement, the splitter, the list, the
// speciality drop-down and the filters are kept in the settings under the window's section.
class TfmPlanList : public QMainWindow
{
    Q_OBJECT

public:
    ~TfmPlanList() override;

    TPlanList &List() const { return *m_list; }
    TWindowActions &Actions() const { return *m_actions; }
    QAction *Action(const QString &name) const;
    QTableView *PlansGrid() const { return m_planGrid; }
    QComboBox *YearBox() const { return m_year; }
    QComboBox *SemesterBox() const { return m_semester; }
    QComboBox *SpecialityBox() const { return m_speciality; }
    QLineEdit *StreamEdit() const { return m_stream; }
    QTimer *FilterTimer() const { return m_filterTimer; }

    // Shows the window (restored when minimised) in front; the first time it reads the list.
    void ShowWindow();
    // The keys of the curricula selected in the list.
    QList<qint64> SelectedPlanIds() const;
    // The save question on the window's behalf, after ending an open edit; brings the window
    // to the front when the user cancels or the save fails (the error is shown).
    bool SaveQuestion();

    // Shows an error (a message box; tests replace it).
    std::function<void(const QString &message)> ShowError;

protected:
    TfmPlanList(std::unique_ptr<TPlanList> list,
                const QString &settingsSection,
                const QString &title,
                QWidget *parent);
    // Builds the window around the content: the tool bar holds the list's commands, then
    // contentActions (an empty name is a separator); the list's pop-up menu its commands and
    // listMenuExtra.
    void build(QWidget *content,
               const QStringList &contentActions,
               const QStringList &listMenuExtra = {});

    // Ends an edit in the content (an open cell editor) before a command.
    virtual void endEdit() {}
    // Whether the current curriculum's header may be edited or deleted.
    virtual bool planEditable() const { return m_list->PlanCount() > 0; }
    // Whether a delivery master is there to run.
    virtual bool canDeliver() const { return true; }
    virtual void refresh();
    virtual void loadMoreSettings(TXMLIniFile &) {}
    virtual void saveMoreSettings(TXMLIniFile &) {}
    void run(const std::function<void()> &work);
    QString settingsSection() const { return m_section; }

    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildActions();
    QWidget *buildFilters();
    QWidget *buildHeader();
    void fillFilters();
    void filterChanged();
    void applyFilter();
    void showFilter(const TPlanList::Filter &filter);
    TPlanList::Filter typedFilter() const;
    void planChosen();
    void showPlan();
    void setCurrentPlanRow(int row);
    void newPlan();
    void editPlan();
    void confirmPlan();
    void askOnDeactivation();
    void loadSettings();
    void saveSettings();

    std::unique_ptr<TPlanList> m_list;
    QString m_section;
    TWindowActions *m_actions = nullptr;
    TPlansListModel *m_planModel = nullptr;
    QSplitter *m_splitter = nullptr;
    QComboBox *m_year = nullptr;
    QComboBox *m_semester = nullptr;
    QComboBox *m_speciality = nullptr;
    QLineEdit *m_stream = nullptr;
    QTableView *m_planGrid = nullptr;
    QLineEdit *m_headerYear = nullptr;
    QLineEdit *m_headerSemester = nullptr;
    QLineEdit *m_headerSpeciality = nullptr;
    QLineEdit *m_headerStream = nullptr;
    QLineEdit *m_headerAbout = nullptr;
    QTimer *m_filterTimer = nullptr;
    // Filter reactions wait until the window is first shown.
    bool m_creating = true;
    bool m_shown = false;
    bool m_asking = false;
    // The window itself moves the list's row, or fills the controls.
    bool m_placing = false;
};
