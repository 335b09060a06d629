#pragma once

#include "velmlib_global.h"

#include <QWidget>

#include <functional>

class QTableView;

// A footer line under a grid: one cell under each column of the grid, following its widths,
// order and horizontal scrolling, with the text that Text gives for the column (a sum).
class VELMLIB_EXPORT TGridFooter : public QWidget
{
    Q_OBJECT

public:
    explicit TGridFooter(QTableView *grid, QWidget *parent = nullptr);

    // The text of a logical column; none: empty.
    std::function<QString(int column)> Text;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTableView *m_grid;
};
