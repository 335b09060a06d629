#pragma once

#include <QToolButton>

// A colour picker: its menu offers "по умолчанию" (the grid's own colour), the standard and the
// system colours and "Другой..." (QColorDialog). Value() is the platform colour value, the
// default-colour value when none is chosen.
class TColorButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TColorButton(QWidget *parent = nullptr);

    qint64 Value() const { return m_value; }
    // Shows the value without emitting ValueChanged.
    void SetValue(qint64 value);

signals:
    void ValueChanged(qint64 value);

private:
    void choose(qint64 value);
    void paintSwatch();

    qint64 m_value;
};
