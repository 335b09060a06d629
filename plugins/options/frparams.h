#pragma once

#include "frinfo.h"
#include "orgparams.h"

#include <QHash>

class QLineEdit;

// The organisation parameters. Leaving the node (or "Сохранить") writes the fields edited.
class TfrParams : public TfrInfo
{
    Q_OBJECT

public:
    explicit TfrParams(QWidget *parent = nullptr);
    void ShowNode(const QDomElement &node) override;
    void LeaveNode() override;
    QLineEdit *Field(const QString &name) const { return m_fields.value(name); }
    // Writes the edited fields; true when done, false after showing the error.
    bool Save();

private:
    TOrgParams m_params;
    QHash<QString, QLineEdit *> m_fields;
    bool m_loaded = false;
};
