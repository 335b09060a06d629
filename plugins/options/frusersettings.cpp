/*
 * Settings tab of the user dialog, which edits the Options string held in the shared TUserProps.
 * ShowSettings runs only once. It loads m_settings from props.Options, fills the faculty and
 * form-of-study lists using the props' transaction, and selects the stored values; if the options
 * cannot be read, it shows the error and disables every control. StoreSettings writes the controls
 * back into props.Options through m_settings.Store and sets OptionsEdited, but only after a
 * readable first show.
 */
#include "frusersettings.h"

#include "userprops.h"

#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmplugin/velmplugin.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmapplication.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

TfrUserSettings::TfrUserSettings(TUserProps &props, QWidget *parent)
    : QWidget(parent)
    , m_props(props)
    , m_note(new QLabel(this))
    , m_department(new QComboBox(this))
    , m_eduForm(new QComboBox(this))
    , m_showEduForm(new QCheckBox(LxTr("Отображать в приказах форму обучения"), this))
    , m_showEduTerm(new QCheckBox(LxTr("Отображать в приказах срок обучения"), this))
    , m_country(new QComboBox(this))
    , m_declension(new QCheckBox(LxTr("Склонять ФИО в приказах"), this))
{
    auto *layout = new QFormLayout(this);
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addRow(m_note);
    layout->addRow(LxTr("Факультет"), m_department);
    layout->addRow(LxTr("Форма обучения"), m_eduForm);
    layout->addRow(m_showEduForm);
    layout->addRow(m_showEduTerm);
    layout->addRow(LxTr("Отображать страну"), m_country);
    layout->addRow(m_declension);
    // The item data 0 and 1 are the values matched against ShowCountryType and written back by
    // StoreSettings.
    m_country->addItem(LxTr("для всех контрактников"), 0);
    m_country->addItem(LxTr("до контрактников-иностранцев"), 1);
}

void TfrUserSettings::ShowSettings()
{
    // The combo boxes are only ever appended to, so a second run would list every entry twice.
    if (m_shown)
        return;
    m_shown = true;
    m_readable = m_settings.Load(m_props.Options);
    if (!m_readable) {
        m_note->setText(m_settings.Error());
        m_note->show();
    }
    for (const auto &[key, caption] : TUserSettings::Departments(m_props.Tran()))
        m_department->addItem(caption, key);
    for (const auto &[key, caption] : TUserSettings::EduForms(m_props.Tran()))
        m_eduForm->addItem(caption, key.toString().trimmed());
    // findData returns -1 for a stored value that is not in the list, and qMax turns that into 0.
    // The first entry is then shown, and StoreSettings saves it.
    m_department->setCurrentIndex(qMax(0, m_department->findData(m_settings.Department())));
    m_eduForm->setCurrentIndex(qMax(0, m_eduForm->findData(m_settings.EduForm())));
    m_showEduForm->setChecked(m_settings.ShowEduForm());
    m_showEduTerm->setChecked(m_settings.ShowEduTerm());
    m_country->setCurrentIndex(qMax(0, m_country->findData(m_settings.ShowCountryType())));
    m_declension->setChecked(m_settings.DeclentionFIO());
    for (QWidget *control : std::initializer_list<QWidget *>{
                 m_department, m_eduForm, m_showEduForm, m_showEduTerm, m_country, m_declension})
        control->setEnabled(m_readable);
}

void TfrUserSettings::StoreSettings()
{
    // If the tab was never shown, the controls hold no loaded values. If the options were
    // unreadable, storing would replace the options that could not be parsed.
    if (!m_shown || !m_readable)
        return;
    m_props.Options = m_settings.Store(m_department->currentData().toInt(),
                                       m_eduForm->currentData().toString(),
                                       m_showEduForm->isChecked(),
                                       m_showEduTerm->isChecked(),
                                       m_country->currentData().toInt(),
                                       m_declension->isChecked());
    // OptionsEdited is set even when no control was changed.
    m_props.OptionsEdited = true;
}
