#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

// "Год выпуска": the graduation year of a distribution package, from GUIDE_EDUYEAR; the last
// choice is kept (by default the current year).
class TfmIssueYear : public QDialog
{
    Q_OBJECT

public:
    explicit TfmIssueYear(QWidget *parent = nullptr);
    int Year() const;
    QComboBox *YearBox() const { return m_year; }

    void accept() override;

private:
    QComboBox *m_year;
    QPushButton *m_ok;
};
