#pragma once

#include "dmrepl.h"

#include <QDialog>

#include <memory>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TOptionsTree;
class TReplRichConsole;

// What the export and import wizards share: the job, the pages (package file, options,
// console), the buttons "<< Назад", "Далее >>", "Готово", "Закрыть", the busy state and the
// last package name, kept in the application's settings under the wizard's class.
class TfmReplWizard : public QDialog
{
public:
    enum Page { FilePage, OptionsPage, ConsolePage };

    TfmReplWizard(const TReplJob &job,
                  const TReplEnvironment &environment,
                  const QString &settingsSection,
                  QWidget *parent = nullptr);
    ~TfmReplWizard() override;

    TDMRepl &Job() const { return *m_repl; }
    Page CurrentPage() const;
    QString FileName() const;
    void SetFileName(const QString &name);
    TOptionsTree *OptionsTree() const { return m_tree; }
    TReplRichConsole *Console() const { return m_console; }
    QPushButton *BackButton() const { return m_back; }
    QPushButton *NextButton() const { return m_next; }
    QPushButton *FinishButton() const { return m_finish; }
    QPushButton *CloseButton() const { return m_close; }

    // Whether a name is a package name: it ends in ".pkg", any letter case.
    static bool IsPackageName(const QString &name);

protected:
    QGroupBox *FileGroup() const { return m_fileGroup; }
    QGroupBox *OptionsGroup() const { return m_optionsGroup; }
    void ShowPage(Page page);
    void SetBusy(bool busy);
    bool Busy() const { return m_busy; }
    void UpdateButtons();
    // Shows an error as the application's handler does; the wizard stays.
    void ShowError(const std::exception &error);
    void RememberFileName();

    virtual bool NextEnabled() const = 0;
    virtual void Next() = 0;
    virtual void Back() = 0;
    virtual void Finish() = 0;
    virtual void Browse() = 0;

    std::unique_ptr<TDMRepl> m_repl;

private:
    QString m_section;
    QStackedWidget *m_pages;
    QGroupBox *m_fileGroup;
    QGroupBox *m_optionsGroup;
    QLineEdit *m_fileName;
    TOptionsTree *m_tree;
    TReplRichConsole *m_console;
    QPushButton *m_back;
    QPushButton *m_next;
    QPushButton *m_finish;
    QPushButton *m_close;
    bool m_busy = false;
};
