#pragma once

#include "ordertemplates_global.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

enum class RzParamType { Text, Number, Date, Boolean, List, Lookup, Students };

// A question of the template's dialog.
struct VELMORDERTEMPLATES_EXPORT RzParam
{
    QString name;
    QString caption;
    RzParamType type = RzParamType::Text;
    QString defaultExpr;     // Pascal, evaluated before the dialog
    bool orderScope = false; // the answer is an order-level parameter too
    bool required = false;
    QStringList items;  // List
    QString sql;        // Lookup: key and text columns
    QString keyColumn;  // Lookup
    QString textColumn; // Lookup; empty: the second column
    QString condition;  // Students: an SQL condition on STUDENTS S
    int line = 0;

    // Where a lookup keeps its key: "Department" with key DEPARTMENTID -> Department_DEPARTMENTID.
    QString KeyName() const { return name + QLatin1Char('_') + keyColumn; }
};

// A query the body reads, with named parameters taken from the section's parameters.
struct VELMORDERTEMPLATES_EXPORT RzQuery
{
    QString name;
    QString sql;
    int line = 0;
};

// A parameter computed after the dialog from the others (Pascal).
struct VELMORDERTEMPLATES_EXPORT RzAssignment
{
    QString name;
    QString expr;
    bool orderScope = false;
    int line = 0;
};

// An order template file (README.md describes the format): its questions, queries, computed
// parameters and the RTF body. Loading errors raise LxError "<file>:<line>: <what>".
class VELMORDERTEMPLATES_EXPORT TRzTemplate
{
public:
    void LoadFromFile(const QString &fileName);
    // dir: where a body file named by the template is looked for.
    void LoadFromText(const QByteArray &xml, const QString &fileName, const QString &dir);

    const RzParam *Param(const QString &name) const;
    const RzQuery *Query(const QString &name) const;
    QString Where(int line) const;

    QString FileName;
    QString Caption;
    QList<RzParam> Params;
    QList<RzQuery> Queries;
    QList<RzAssignment> Assignments;
    QByteArray Body;
};
