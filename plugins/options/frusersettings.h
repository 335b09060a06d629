#pragma once

#include "usersettings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class TUserProps;

// The "Настройки" page of the user dialog: the user's faculty and form of study, what orders
// show, and whether they decline names. Filled the first time it is shown; StoreSettings (the
// dialog's OK) writes the options into the dialog's row, and into the running program's
// options when the user is the one logged in.
class TfrUserSettings : public QWidget
{
    Q_OBJECT

public:
    explicit TfrUserSettings(TUserProps &props, QWidget *parent = nullptr);

    void ShowSettings();
    void StoreSettings();
    bool Shown() const { return m_shown; }

    QComboBox *Department() const { return m_department; }
    QComboBox *EduForm() const { return m_eduForm; }
    QComboBox *CountryType() const { return m_country; }
    QCheckBox *Declension() const { return m_declension; }
    QLabel *Note() const { return m_note; }

private:
    TUserProps &m_props;
    TUserSettings m_settings;
    bool m_shown = false;
    bool m_readable = true;
    QLabel *m_note;
    QComboBox *m_department;
    QComboBox *m_eduForm;
    QCheckBox *m_showEduForm;
    QCheckBox *m_showEduTerm;
    QComboBox *m_country;
    QCheckBox *m_declension;
};
