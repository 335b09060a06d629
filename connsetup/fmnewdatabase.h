#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TNewDatabase;

// "Новая база данных": the file, the administrator's password twice and the demo students;
// "Создать" runs the creation with a progress bar and its log, and the dialog is accepted once
// the database exists. Closing it while the database is being made stops the creation.
class TfmNewDatabase : public QDialog
{
    Q_OBJECT

public:
    explicit TfmNewDatabase(QWidget *parent = nullptr);
    ~TfmNewDatabase() override;

    QLineEdit *PathEdit() const { return m_path; }
    QLineEdit *PasswordEdit() const { return m_password; }
    QLineEdit *ConfirmationEdit() const { return m_confirmation; }
    QCheckBox *DemoCheck() const { return m_demo; }
    QSpinBox *DemoStudents() const { return m_students; }
    QPushButton *CreateButton() const { return m_create; }
    QProgressBar *ProgressBar() const { return m_progress; }
    QString LogText() const;
    // The file of the database made, once the dialog is accepted.
    QString DatabasePath() const;

public slots:
    void Create();

protected:
    void reject() override;

private:
    void finished(bool ok);
    void setBusy(bool busy);

    TNewDatabase *m_creation = nullptr;
    QLineEdit *m_path = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirmation = nullptr;
    QCheckBox *m_demo = nullptr;
    QSpinBox *m_students = nullptr;
    QProgressBar *m_progress = nullptr;
    QPlainTextEdit *m_log = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_close = nullptr;
};
