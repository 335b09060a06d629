#pragma once

#include "userprops.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTabWidget;
class QTreeView;
class TPairLists;
class TfrUserSettings;

// The user dialog: "Общие", "Членство в группах", "Права", "Настройки" and "Доступ" (a new user
// sees only "Общие"; personal mode has no "Доступ"). OK saves through TUserProps; a failure is
// shown and the dialog stays open with what was typed.
class TfmUserProps : public QDialog
{
    Q_OBJECT

public:
    // ugid 0: a new user. Raises LxError when the user or rights.cml cannot be read.
    explicit TfmUserProps(int ugid, QWidget *parent = nullptr);
    ~TfmUserProps() override;

    TUserProps &Props() { return m_props; }
    QTabWidget *Pages() const { return m_pages; }
    QLineEdit *NameEdit() const { return m_name; }
    QLineEdit *FioEdit() const { return m_fio; }
    QLineEdit *PasswordEdit() const { return m_password; }
    QLineEdit *RepeatEdit() const { return m_repeat; }
    QTreeView *RightsTree() const { return m_rightsTree; }
    TPairLists *Groups() const { return m_groups; }
    TfrUserSettings *Settings() const { return m_settings; }

    // OK: true when saved and closed.
    bool Accept();

    // Error and warning boxes; tests replace them.
    std::function<void(const QString &message)> ShowError;
    std::function<void(const QString &message)> ShowWarning;

private:
    TUserProps m_props;
    QTabWidget *m_pages;
    QLineEdit *m_name;
    QLineEdit *m_fio;
    QLineEdit *m_description;
    QLineEdit *m_password;
    QLineEdit *m_repeat;
    QTreeView *m_rightsTree = nullptr;
    TPairLists *m_groups = nullptr;
    TPairLists *m_access = nullptr;
    TfrUserSettings *m_settings = nullptr;
};
