#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

// The small window a template's progress shows in while a section is made: always on top,
// without caption, with a "Stop" button.
class TfmOrderProgress : public QWidget
{
    Q_OBJECT

public:
    explicit TfmOrderProgress(QWidget *parent = nullptr);

    // Sets the bar and repaints when it moved by a percent; true once "Stop" has been pressed.
    bool Step(int position, int max);
    bool Stopped() const { return m_stopped; }

    QProgressBar *Bar = nullptr;
    QPushButton *StopButton = nullptr;

private:
    bool m_stopped = false;
    int m_percent = -1;
};
