#pragma once

#include <QWidget>

class QLineEdit;
class QTableWidget;
class TfrTestListHeading;
struct TTestList;

// One prepared sheet of a wizard: its heading with the number and date editable, and its
// students with their check boxes (a student who may not go onto the sheet is grey and cannot
// be checked). A module sheet names its module in place of the form of control. The edits go
// back into the sheet on Store.
class TfrTestList : public QWidget
{
    Q_OBJECT

public:
    explicit TfrTestList(QWidget *parent = nullptr);

    // Shows the sheet (nullptr: an empty heading) with the group it is made for.
    void Show(TTestList *sheet, const QString &group = {});
    // Stores the number, the date and the check boxes into the shown sheet.
    void Store();
    QTableWidget *Grid() const { return m_grid; }
    QLineEdit *NumberEdit() const;
    // The heading shown when there is no sheet.
    void SetEmptyText(const QString &text) { m_emptyText = text; }

private:
    TTestList *m_sheet = nullptr;
    QString m_emptyText;
    TfrTestListHeading *m_heading = nullptr;
    QTableWidget *m_grid = nullptr;
};
