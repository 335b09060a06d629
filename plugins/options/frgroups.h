#pragma once

#include "fruglist.h"

#include <functional>

// The groups: properties, new and deleting for holders of OptionsEdit.
class TfrGroups : public TfrUgList
{
    Q_OBJECT

public:
    explicit TfrGroups(QWidget *parent = nullptr);
    void ShowNode(const QDomElement &node) override;
    void Refresh();

    // Opens the group dialog (0: a new group); true when it closed with OK. Tests replace it.
    std::function<bool(int ugid)> EditGroup;
    std::function<bool(const QString &question)> Confirm;
};
