#pragma once

#include "minstatpackage.h"

#include <QDialog>

class QListWidget;

// The kind of a new package ("Тип"): statistics or distribution.
class TfmSelectType : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSelectType(QWidget *parent = nullptr);
    // The second item is a distribution package, anything else statistics.
    TPackageInfo::Kind Kind() const;
    QListWidget *List() const { return m_list; }

private:
    QListWidget *m_list;
};
