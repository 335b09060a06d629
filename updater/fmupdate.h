#pragma once

#include <QDialog>

class QLabel;
class TStages;

// The update window: the program's name and one stage per package. It has no close button;
// the run ends it.
class TfmUpdate : public QDialog
{
    Q_OBJECT

public:
    explicit TfmUpdate(QWidget *parent = nullptr);

    void SetUp(const QString &appCaption, const QStringList &stages);
    TStages *Stages() const { return m_stages; }
    QLabel *Title() const { return m_title; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_title;
    TStages *m_stages;
};
