#pragma once

#include <velmlib/velmutils.h>

#include <QDialog>

#include <functional>
#include <memory>

class IVelmApplication;
class QLabel;
class QLineEdit;
class QTableWidget;
class TTestListSheet_B;
class TWindowActions;

// The module sheet window: the heading with the number and date editable in place, the
// students with their three scores, and the sheet's commands. Modal for one run.
class TfmTestList_B : public QDialog
{
    Q_OBJECT

public:
    explicit TfmTestList_B(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmTestList_B() override;

    // Opens the sheet, goes to the student's row (when not 0) and shows the window modally.
    // True when the window saved or deleted the sheet: the card reads its results again.
    static bool Execute(IVelmApplication *application,
                        const QVariant &studentId,
                        const QVariant &testListId,
                        QWidget *parent = nullptr);

    void Open(const QVariant &testListId, const QVariant &studentId = {});
    TTestListSheet_B &Sheet() const { return *m_sheet; }
    TWindowActions &Actions() const { return *m_actions; }
    QTableWidget *Grid() const { return m_grid; }

    // Questions; message boxes unless a test sets them.
    std::function<MsgButton(const QString &text)> Ask;
    std::function<bool(const QString &text)> Confirm;
    std::function<void(const QString &text)> Inform;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void createActions();
    void fill();
    void fillScores(bool selected);
    void removeStudent();
    void deleteSheet();
    void loadSettings();
    void saveSettings();

    IVelmApplication *m_application;
    std::unique_ptr<TTestListSheet_B> m_sheet;
    TWindowActions *m_actions = nullptr;
    QLabel *m_heading = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_date = nullptr;
    QTableWidget *m_grid = nullptr;
    bool m_filling = false;
};
