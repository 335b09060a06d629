#pragma once

#include "studyplans.h"

#include <QMainWindow>

#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QSplitter;
class QTableView;
class QTimer;
class TGridFooter;
class TLinesModel;
class TPlansListModel;
class TWindowActions;

// The curricula window ("Учебные планы"): on the left the filters "Учебный год", "Семестр",
// "Специальность" and "Поток" above the list of curricula; on the right the header of the
// current curriculum, its lines with their sums in the footer and, for a practice line, the
// panel of the practice's hours, weeks and post. The commands are those of TStudyPlans.
//
// A change of a filter asks about unsaved lines first (Cancel puts the filter back) and reads
// the list 500 ms after the last change. The placement, the splitter, both grids, the
// speciality drop-down and the filters are kept in the settings under the class's name.
class TfmStudyPlans : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfmStudyPlans(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmStudyPlans() override;

    TStudyPlans &Plans() { return *m_plans; }
    TWindowActions &Actions() const { return *m_actions; }
    QAction *Action(const QString &name) const;
    QTableView *PlansGrid() const { return m_planGrid; }
    QTableView *LinesGrid() const { return m_lineGrid; }
    QGroupBox *PracticePanel() const { return m_practice; }
    QComboBox *YearBox() const { return m_year; }
    QComboBox *SemesterBox() const { return m_semester; }
    QComboBox *SpecialityBox() const { return m_speciality; }
    QLineEdit *StreamEdit() const { return m_stream; }
    QTimer *FilterTimer() const { return m_filterTimer; }
    QString FooterText(int column) const;

    // Shows the window (restored when minimised) in front; the first time it reads the list.
    void ShowWindow();
    // The keys of the curricula selected in the list.
    QList<qint64> SelectedPlanIds() const;
    // The save question on the window's behalf, after ending an open cell editor; brings the
    // window to the front when the user cancels or the save fails (the error is shown).
    bool SaveQuestion();

    // Shows an error (a message box; tests replace it).
    std::function<void(const QString &message)> ShowError;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildActions();
    void buildUserInterface();
    QWidget *buildFilters();
    QWidget *buildHeader();
    void fillFilters();
    void filterChanged();
    void applyFilter();
    void showFilter(const TStudyPlans::Filter &filter);
    TStudyPlans::Filter typedFilter() const;
    void planChosen();
    void showPlan();
    void lineChosen();
    void showPractice();
    void practiceEdited(const QString &column, const QVariant &value);
    void refresh();
    void endEdit();
    int currentLine() const;
    void setCurrentLine(int row);
    void setCurrentPlanRow(int row);
    void appendLine();
    void newPlan();
    void editPlan();
    void confirmPlan();
    void askOnDeactivation();
    void run(const std::function<void()> &work);
    void loadSettings();
    void saveSettings();

    std::unique_ptr<TStudyPlans> m_plans;
    TWindowActions *m_actions = nullptr;
    TPlansListModel *m_planModel = nullptr;
    TLinesModel *m_lineModel = nullptr;
    QSplitter *m_splitter = nullptr;
    QComboBox *m_year = nullptr;
    QComboBox *m_semester = nullptr;
    QComboBox *m_speciality = nullptr;
    QLineEdit *m_stream = nullptr;
    QTableView *m_planGrid = nullptr;
    QTableView *m_lineGrid = nullptr;
    TGridFooter *m_footer = nullptr;
    QLineEdit *m_headerYear = nullptr;
    QLineEdit *m_headerSemester = nullptr;
    QLineEdit *m_headerSpeciality = nullptr;
    QLineEdit *m_headerStream = nullptr;
    QLineEdit *m_headerAbout = nullptr;
    QGroupBox *m_practice = nullptr;
    QSpinBox *m_practiceHours = nullptr;
    QSpinBox *m_practiceWeeks = nullptr;
    QLineEdit *m_practicePost = nullptr;
    QTimer *m_filterTimer = nullptr;
    // Filter reactions wait until the window is first shown.
    bool m_creating = true;
    bool m_shown = false;
    bool m_asking = false;
    // The window itself moves a grid's row, or fills the controls.
    bool m_placing = false;
};
