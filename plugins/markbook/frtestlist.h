#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTableWidget;
struct TTestList;

// One prepared exam sheet of the wizard: its heading with the number and date editable, and
// its students with their check boxes (a student without the line is grey and cannot be
// checked). The edits go back into the sheet on Store.
class TfrTestList : public QWidget
{
    Q_OBJECT

public:
    explicit TfrTestList(QWidget *parent = nullptr);

    // Shows the sheet (nullptr: an empty heading).
    void Show(TTestList *sheet);
    // Stores the number, the date and the check boxes into the shown sheet.
    void Store();
    QTableWidget *Grid() const { return m_grid; }
    QLineEdit *NumberEdit() const { return m_number; }

private:
    TTestList *m_sheet = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_date = nullptr;
    QLabel *m_heading = nullptr;
    QTableWidget *m_grid = nullptr;
};
