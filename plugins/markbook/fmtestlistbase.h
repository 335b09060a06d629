#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class IVelmApplication;
class QLineEdit;
class QTableWidget;
class QTableWidgetItem;
class TTestListSheetBase;
class TWindowActions;
class TfrTestListHeading;

// What the exam sheet window and the module sheet window have in common: the heading with the
// number and date editable in place, the grid of students, the sheet's commands (print, save,
// cancel, fill, delete), the questions before closing, and the grid's stored layout. Modal for
// one run. Each window adds its grid's columns and editors and what its commands do.
class TfmTestListBase : public QDialog
{
    Q_OBJECT

public:
    ~TfmTestListBase() override;

    // Opens the sheet and goes to the student's row (when not 0).
    void Open(const QVariant &testListId, const QVariant &studentId = {});
    TWindowActions &Actions() const { return *m_actions; }
    QTableWidget *Grid() const { return m_grid; }
    QLineEdit *NumberEdit() const;

    // Questions; message boxes unless a test sets them.
    std::function<bool(const QString &text)> Confirm;
    std::function<void(const QString &text)> Inform;

protected:
    // name: the window's object name (the grid's layout is stored under it); title: the words
    // before the number; columns: the grid's column titles, of which the first two are the
    // line number and the name and editColumn is the one a student's row opens at.
    TfmTestListBase(IVelmApplication *application,
                    std::unique_ptr<TTestListSheetBase> sheet,
                    const QString &name,
                    const QString &title,
                    const QStringList &columns,
                    int editColumn,
                    QWidget *parent);

    // Opens the sheet and shows the window modally; false (after telling why) when the sheet
    // cannot be opened.
    bool run(const QVariant &testListId, const QVariant &studentId);

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

    // The lines under the number and the date.
    virtual QString headingText() const = 0;
    virtual QString headingToolTip() const { return {}; }
    // Fills the grid from the sheet; editable: the user may change it.
    virtual void fillGrid(bool editable) = 0;
    // The two fill commands: whether they may run, and what they do.
    virtual bool canFill() const = 0;
    virtual void fillResults(bool selected) = 0;
    virtual void deleteSheet() = 0;
    // Closing with pending changes: saves or drops them as the user answers; false when the
    // window stays open.
    virtual bool closeWithChanges() = 0;

    // Shows the sheet anew.
    void fill();
    // The rows a fill command goes to: the selected ones or all, in order.
    QList<int> rowsToFill(bool selected) const;
    // A cell of the grid in the record card's colours, editable or not.
    QTableWidgetItem *newItem(const QString &text, bool editable) const;
    // Closes the window after the sheet was deleted.
    void closeDeleted();
    // Reads the grid's stored layout; the window calls it once its grid is complete.
    void loadSettings();

    IVelmApplication *m_application;
    std::unique_ptr<TTestListSheetBase> m_sheet;
    TWindowActions *m_actions = nullptr;
    TfrTestListHeading *m_heading = nullptr;
    QTableWidget *m_grid = nullptr;
    bool m_filling = false;

private:
    void createActions();
    void saveSettings();
    QString gridKey() const;

    int m_editColumn;
    QFont m_font;
    QColor m_background;
    QColor m_foreground;
};
