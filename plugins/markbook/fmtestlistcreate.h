#pragma once

#include "testlistcreate.h"
#include "testlistwizardflow.h"

#include <QDialog>

#include <functional>

class IVelmApplication;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class TfrTestList;

// The exam sheet creation wizard: the parameters, the prepared sheets one at a time, the
// creation and the printing, on four pages without tabs. The module sheets' wizard is the same
// window over its own preparation (the protected hooks).
class TfmTestListCreate : public QDialog, private ITestListWizardSteps
{
    Q_OBJECT

public:
    using Page = TTestListWizardFlow::Page;
    static constexpr Page pgParams = TTestListWizardFlow::pgParams;
    static constexpr Page pgSheets = TTestListWizardFlow::pgSheets;
    static constexpr Page pgCreate = TTestListWizardFlow::pgCreate;
    static constexpr Page pgPrint = TTestListWizardFlow::pgPrint;

    TfmTestListCreate(IVelmApplication *application,
                      const QVariant &studentId,
                      int planId,
                      const QList<int> &numOrders,
                      std::function<QString()> selectedStudents,
                      QWidget *parent = nullptr);
    ~TfmTestListCreate() override;

    // Shows the wizard modally; true when sheets were created.
    static bool Execute(IVelmApplication *application,
                        const QVariant &studentId,
                        int planId,
                        const QList<int> &numOrders,
                        std::function<QString()> selectedStudents,
                        QWidget *parent = nullptr);

    TTestListCreate &Data() { return m_create; }
    Page CurrentPage() const;
    // The buttons' commands, also for tests.
    void Next();
    void Back();
    void Done();
    void Default();

    std::function<void(const QString &text)> ShowError;

protected:
    // The window without its preparation; the caller runs init() once it is built.
    TfmTestListCreate(IVelmApplication *application, const QString &name, QWidget *parent);
    // Reads the stored choices into the window.
    void init();
    void done(int result) override;

    // What a wizard prepares, creates and prints.
    virtual TTestListParams &params() { return m_create; }
    virtual TTestListSet &sheets() { return m_create.Sheets(); }
    // Prepares from the parameters already read.
    virtual void prepare();
    virtual void create(const std::function<void(int)> &progress);
    virtual bool created() const { return m_create.Created(); }
    virtual void print();
    // The group a prepared sheet shows.
    virtual QString shownGroup(int index);

    IVelmApplication *m_application;
    QFormLayout *m_sheetForm = nullptr;
    QCheckBox *m_limitOn = nullptr;
    QSpinBox *m_maxStudents = nullptr;
    TfrTestList *m_frame = nullptr;

private:
    // ITestListWizardSteps
    int Prepare() override;
    void StoreShown() override;
    void Show(int index) override;
    void Create() override;
    void Print() override;

    void run(void (TTestListWizardFlow::*step)());
    void updateButtons();
    void readParams();
    void loadSettings();
    void saveSettings();

    QVariant m_studentId;
    int m_planId = 0;
    QList<int> m_numOrders;
    std::function<QString()> m_selectedStudents;
    TTestListCreate m_create;
    TTestListWizardFlow m_flow{*this};

    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_date = nullptr;
    QComboBox *m_for = nullptr;
    QCheckBox *m_retake = nullptr;
    QComboBox *m_template = nullptr;
    QSpinBox *m_n = nullptr;
    QSpinBox *m_d = nullptr;
    QLabel *m_sheetPosition = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_done = nullptr;
    QPushButton *m_default = nullptr;
    QPushButton *m_cancel = nullptr;
};
