#pragma once

#include "placeplan.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QTableView;
class TGridFooter;
class TPlacePlanModel;
class TWindowActions;

// The placement plans window ("Планы распределения", modal): the year box "Год выпуска", the
// plan's grid with the counts under "По специальности" and their sums in the footer, and the
// commands over the plan (TPlacePlan). Closing with unsaved changes asks about them. The year
// ("OutYear") and the grid's columns are kept in the settings under the class's name.
class TfmPlacePlan : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPlacePlan(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmPlacePlan() override;

    TPlacePlan &Plan() { return *m_plan; }
    TWindowActions &Actions() const { return *m_actions; }
    QAction *Action(const QString &name) const;
    QComboBox *YearBox() const { return m_year; }
    QTableView *Grid() const { return m_grid; }
    // The footer's text under a grid column.
    QString FooterText(int column) const;

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildActions();
    void buildUserInterface();
    void fillYears();
    void yearChosen();
    void showYear();
    void refresh();
    void appendRow();
    void deleteRow();
    void move(bool down);
    void endEdit();
    int currentRow() const;
    void setCurrentRow(int row);
    void loadSettings();
    void saveSettings();

    std::unique_ptr<TPlacePlan> m_plan;
    TPlacePlanModel *m_model = nullptr;
    TWindowActions *m_actions = nullptr;
    QComboBox *m_year = nullptr;
    QTableView *m_grid = nullptr;
    TGridFooter *m_footer = nullptr;
    // The window itself moves the grid's row.
    bool m_placing = false;
};
