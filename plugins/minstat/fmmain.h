#pragma once

#include "minstatpackage.h"

#include <QDialog>

class IVelmApplication;
class QTabWidget;
class TfrCustomPackage;
class TWindowActions;

// "Пакеты": one page per open package and the menus "Пакет" (create, open, save, save as,
// close) and "Данные" (add from the database, add from packages). Closing asks about every
// changed package in turn and stops at the first "Отмена".
class TfmMain : public QDialog
{
    Q_OBJECT

public:
    explicit TfmMain(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmMain() override;

    TWindowActions &Actions() const { return *m_actions; }
    QAction *Action(const QString &name) const;
    QTabWidget *Pages() const { return m_pages; }
    TfrCustomPackage *Current() const;
    // Adds a page for a package and makes it current.
    TfrCustomPackage *AddPage(TMinStatPackage package);
    void OpenFiles(const QStringList &files);
    // Closes a page, asking about unsaved changes; false when it stays.
    bool ClosePage(int index);

    void NewPackage();
    void OpenPackages();

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void updateCaptions();
    bool closeAll();

    IVelmApplication *m_application;
    QTabWidget *m_pages;
    TWindowActions *m_actions;
};
