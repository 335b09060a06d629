/*
 * Edits the organisation parameters that TOrgParams::Names lists, one line edit per name, kept in
 * m_fields under that name. What the user types goes straight into m_params. ShowNode loads the
 * values and enables each field by right and by the parameter's own rule. Save writes m_params;
 * the button calls it, and so does LeaveNode, but only after a load has succeeded.
 */
#include "frparams.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TfrParams::TfrParams(QWidget *parent)
    : TfrInfo(parent)
{
    auto *layout = new QFormLayout(this);
    for (const QString &name : TOrgParams::Names()) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("ed") + name);
        edit->setMaxLength(100);
        // The masks accept exactly three digits for OrgCode and two for DBCode, with "_" shown for
        // positions not yet filled.
        if (name == QLatin1String("OrgCode"))
            edit->setInputMask(QStringLiteral("000;_"));
        else if (name == QLatin1String("DBCode"))
            edit->setInputMask(QStringLiteral("00;_"));
        layout->addRow(TOrgParams::Label(name), edit);
        m_fields.insert(name, edit);
        // textEdited fires only when the user types, so the setText calls in ShowNode do not write
        // into m_params.
        connect(edit, &QLineEdit::textEdited, this, [this, name](const QString &text) {
            m_params.SetValue(name, text);
        });
    }
    auto *save = new QPushButton(LxTr("Сохранить"), this);
    save->setObjectName(QStringLiteral("btSave"));
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(save);
    layout->addRow(saveRow);
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
}

void TfrParams::ShowNode(const QDomElement &)
{
    // Cleared first so that if Load throws, LeaveNode will not save values that were never loaded.
    m_loaded = false;
    try {
        m_params.Load();
    } catch (const std::exception &e) {
        showError(ErrorMessage(e));
        // When the load fails, the whole page is disabled instead of showing stale or empty
        // values.
        setEnabled(false);
        return;
    }
    // If there is no DM or the user lacks OptionsEdit, every field is disabled, whatever Editable
    // says.
    const bool mayEdit = DM && DM->HasRight(QStringLiteral("OptionsEdit"));
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        it.value()->setText(m_params.Value(it.key()));
        it.value()->setEnabled(mayEdit && m_params.Editable(it.key()));
    }
    m_loaded = true;
}

void TfrParams::LeaveNode()
{
    if (m_loaded)
        Save();
}

bool TfrParams::Save()
{
    try {
        m_params.Save();
        for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
            it.value()->setEnabled(it.value()->isEnabled() && m_params.Editable(it.key()));
        return true;
    } catch (const std::exception &e) {
        showError(ErrorMessage(e));
        return false;
    }
}
