#pragma once

#include "ugitem.h"

#include <QWidget>

#include <functional>

class QListWidget;
class QPushButton;

// Two lists with ">" and "<" between them: the items not chosen and the chosen ones. Moving an
// item runs Add or Remove and re-reads both lists through Read.
class TPairLists : public QWidget
{
    Q_OBJECT

public:
    TPairLists(const QString &leftCaption, const QString &rightCaption, QWidget *parent = nullptr);

    std::function<TUgList(bool chosen)> Read;
    std::function<void(int id)> Add;
    std::function<void(int id)> Remove;
    std::function<void(const QString &message)> ShowError;

    void Refresh();
    QListWidget *Left() const { return m_left; }
    QListWidget *Right() const { return m_right; }
    QPushButton *AddButton() const { return m_add; }
    QPushButton *RemoveButton() const { return m_remove; }

private:
    void move(bool add);

    QListWidget *m_left;
    QListWidget *m_right;
    QPushButton *m_add;
    QPushButton *m_remove;
};
