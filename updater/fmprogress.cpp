/*
 * Shows one progress bar running from 0 to max, which Step advances one unit at a time.
 */
#include "fmprogress.h"

#include "updatertr.h"

#include <lxlib/lxnls.h>

#include <QProgressBar>
#include <QVBoxLayout>

TfmProgress::TfmProgress(int max, QWidget *parent)
    : QDialog(parent)
    , m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("TfmProgress"));
    setWindowTitle(UpdTr("Обновление"));
    // A negative max is clamped to 0, giving a range of 0 to 0.
    m_bar->setRange(0, std::max(max, 0));
    m_bar->setValue(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->addWidget(m_bar);
    resize(420, sizeHint().height());
}

int TfmProgress::Step()
{
    // Step stops at the maximum: with max 3 a fourth call still returns 3.
    m_bar->setValue(std::min(m_bar->value() + 1, m_bar->maximum()));
    return m_bar->value();
}

int TfmProgress::Position() const
{
    return m_bar->value();
}
