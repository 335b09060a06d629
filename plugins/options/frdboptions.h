#pragma once

#include "frinfo.h"

class QLineEdit;

// The connection of this workstation, read only: it is changed by the connection setup program.
class TfrDBOptions : public TfrInfo
{
    Q_OBJECT

public:
    explicit TfrDBOptions(QWidget *parent = nullptr);
    void ShowNode(const QDomElement &node) override;

private:
    QLineEdit *m_server;
    QLineEdit *m_database;
};
