#pragma once

#include <QDate>
#include <QWidget>

class QLabel;
class QLineEdit;

// The heading of a sheet: its title with the number and the date editable in place, and the
// lines that describe the sheet under them.
class TfrTestListHeading : public QWidget
{
    Q_OBJECT

public:
    // title: the words before the number; dateCaption those before the date.
    TfrTestListHeading(const QString &title, const QString &dateCaption, QWidget *parent);

    QLabel *Title() const { return m_title; }
    QLineEdit *Number() const { return m_number; }
    QLineEdit *Date() const { return m_date; }
    QLabel *Text() const { return m_text; }

    // Shows a date (empty for none).
    void ShowDate(const QVariant &date);
    // The date typed, invalid when the text is not one; empty tells whether nothing is typed.
    QDate TypedDate(bool *empty = nullptr) const;

private:
    QLabel *m_title = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_date = nullptr;
    QLabel *m_text = nullptr;
};
