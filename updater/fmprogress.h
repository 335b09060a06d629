#pragma once

#include <QDialog>

class QProgressBar;

// The progress window of an update script: one bar stepping by 1.
class TfmProgress : public QDialog
{
    Q_OBJECT

public:
    explicit TfmProgress(int max, QWidget *parent = nullptr);

    // The position after one step.
    int Step();
    int Position() const;
    QProgressBar *Bar() const { return m_bar; }

private:
    QProgressBar *m_bar;
};
