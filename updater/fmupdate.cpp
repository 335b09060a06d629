/*
 * Builds the update window: a bold title and a TStages list, with the window size fixed once SetUp
 * has filled them in. The user cannot dismiss it: the window flags leave out the close button,
 * closeEvent ignores closes that come from the window system, and Escape is swallowed. Only a
 * close made from code ends it.
 */
#include "fmupdate.h"

#include "updatertr.h"

#include <lxlib/lxnls.h>
#include <lxlib/stages.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

TfmUpdate::TfmUpdate(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_title(new QLabel(this))
    , m_stages(new TStages(this))
{
    setObjectName(QStringLiteral("TfmUpdate"));
    setWindowTitle(UpdTr("Обновление"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    m_title->setFont(titleFont);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 24);
    layout->setSpacing(18);
    layout->addWidget(m_title);
    layout->addWidget(m_stages);
    layout->addStretch(1);
}

void TfmUpdate::SetUp(const QString &appCaption, const QStringList &stages)
{
    m_title->setText(FormatText(UpdTr("Обновление программы \"%s\""), {appCaption}));
    m_stages->SetItems(stages);
    // Pins the list at the size it took after SetItems, so the fixed window size computed below
    // keeps holding it.
    m_stages->setMinimumSize(m_stages->size());
    // The list's height and 90 pixels for the title and the margins.
    const int width = std::max({m_stages->width(), m_title->sizeHint().width(), 360}) + 48;
    setFixedSize(width, m_stages->height() + 90);
}

void TfmUpdate::closeEvent(QCloseEvent *event)
{
    // Only the run ends the window.
    if (event->spontaneous())
        event->ignore();
}

void TfmUpdate::keyPressEvent(QKeyEvent *event)
{
    // QDialog's default handling would reject the dialog on Escape.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
