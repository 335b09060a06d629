#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class IVelmApplication;
class QLabel;
class QLineEdit;
class QTableWidget;
class TTestListSheet;
class TWindowActions;

// The exam sheet window: the heading with the number and date editable in place, the students
// with their marks, and the sheet's commands. Modal for one run.
class TfmTestList : public QDialog
{
    Q_OBJECT

public:
    explicit TfmTestList(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmTestList() override;

    // Opens the sheet, goes to the student's row (when not 0) and shows the window modally.
    // True in every case: the card reads its lines again.
    static bool Execute(IVelmApplication *application,
                        const QVariant &studentId,
                        const QVariant &testListId,
                        QWidget *parent = nullptr);

    void Open(const QVariant &testListId, const QVariant &studentId = {});
    TTestListSheet &Sheet() const { return *m_sheet; }
    TWindowActions &Actions() const { return *m_actions; }
    QTableWidget *Grid() const { return m_grid; }
    QLineEdit *NumberEdit() const { return m_number; }

    // Questions; message boxes unless a test sets them.
    std::function<bool(const QString &text)> Confirm;
    std::function<void(const QString &text)> Inform;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void createActions();
    void fill();
    void fillMarks(bool selected);
    void removeStudent();
    void deleteSheet();
    void post();
    void cancel();
    void print();
    void loadSettings();
    void saveSettings();

    IVelmApplication *m_application;
    std::unique_ptr<TTestListSheet> m_sheet;
    TWindowActions *m_actions = nullptr;
    QLabel *m_heading = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_date = nullptr;
    QTableWidget *m_grid = nullptr;
    bool m_filling = false;
};
