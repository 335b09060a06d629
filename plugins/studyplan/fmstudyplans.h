#pragma once

#include "fmplanlist.h"
#include "studyplans.h"

class QGroupBox;
class QSpinBox;
class QTableView;
class TGridFooter;
class TLinesModel;

// The curricula window ("Учебные планы"): the list of TfmPlanList and, for the current
// curriculum, its lines with their sums in the footer and, for a practice line, the panel of the
// practice's hours, weeks and post. The commands are those of TStudyPlans. The lines' grid is
// kept in the settings under the class's name besides the list's.
class TfmStudyPlans : public TfmPlanList
{
    Q_OBJECT

public:
    explicit TfmStudyPlans(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmStudyPlans() override;

    TStudyPlans &Plans() const { return static_cast<TStudyPlans &>(List()); }
    QTableView *LinesGrid() const { return m_lineGrid; }
    QGroupBox *PracticePanel() const { return m_practice; }
    QString FooterText(int column) const;

protected:
    void endEdit() override;
    bool canDeliver() const override { return bool(TStudyPlans::DeliverEntry); }
    void refresh() override;
    void loadMoreSettings(TXMLIniFile &settings) override;
    void saveMoreSettings(TXMLIniFile &settings) override;

private:
    QWidget *buildContent();
    void lineChosen();
    void showPractice();
    void practiceEdited(const QString &column, const QVariant &value);
    int currentLine() const;
    void setCurrentLine(int row);
    void appendLine();

    TStudyPlans *m_plans;
    TLinesModel *m_lineModel = nullptr;
    QTableView *m_lineGrid = nullptr;
    TGridFooter *m_footer = nullptr;
    QGroupBox *m_practice = nullptr;
    QSpinBox *m_practiceHours = nullptr;
    QSpinBox *m_practiceWeeks = nullptr;
    QLineEdit *m_practicePost = nullptr;
    // The window itself moves the lines' row, or fills the controls.
    bool m_placing = false;
};
