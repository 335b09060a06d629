#include "fmorderprogress.h"

#include <lxlib/lxnls.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfmOrderProgress::TfmOrderProgress(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmOrderProgress"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(LxTr("Создание приказа"), this));
    Bar = new QProgressBar(this);
    Bar->setTextVisible(true);
    layout->addWidget(Bar);
    StopButton = new QPushButton(LxTr("Стоп"), this);
    layout->addWidget(StopButton, 0, Qt::AlignRight);
    connect(StopButton, &QPushButton::clicked, this, [this] { m_stopped = true; });
    setStyleSheet(QStringLiteral("#fmOrderProgress { border: 1px solid palette(dark); }"));
    resize(320, sizeHint().height());
}

bool TfmOrderProgress::Step(int position, int max)
{
    // Painting every row of a long list would cost more than making it: the bar moves by
    // whole percents.
    const int percent = int(qint64(position) * 100 / std::max(max, 1));
    if (percent == m_percent && position < max)
        return m_stopped;
    m_percent = percent;
    Bar->setMaximum(std::max(max, 1));
    Bar->setValue(std::clamp(position, 0, std::max(max, 1)));
    repaint();
    // The template runs on this thread: the button must get its click in between.
    QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    return m_stopped;
}
