/*
 * Shows a two-item list for the kind of a new package, with the first row preselected.
 * Double-clicking an item accepts just as OK does, and Kind maps the current row to a package
 * kind.
 */
#include "fmselecttype.h"

#include <lxlib/lxnls.h>

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfmSelectType::TfmSelectType(QWidget *parent)
    : QDialog(parent)
    , m_list(new QListWidget(this))
{
    setWindowTitle(LxTr("Тип"));
    m_list->addItems(
            {LxTr("Статистика движения контингента"), LxTr("Информация по распределению")});
    // Row 0 is selected so that pressing OK straight away gives a statistics package.
    m_list->setCurrentRow(0);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(LxTr("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(LxTr("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(320, 160);
}

TPackageInfo::Kind TfmSelectType::Kind() const
{
    // No current row (-1) also falls to Stat.
    return m_list->currentRow() == 1 ? TPackageInfo::Rasp : TPackageInfo::Stat;
}
