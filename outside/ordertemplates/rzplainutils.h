#pragma once

#include "ordertemplates_global.h"

#include <QObject>
#include <QString>

// "Utils" of a template rendered outside the orders window (velmtemplate, the demo data): MsgOut
// writes to stderr, ExecSQL is refused, names are declined by the declension library.
class VELMORDERTEMPLATES_EXPORT TRzPlainUtils : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void MsgOut(const QString &str, int fontSize, int color);
    Q_INVOKABLE void ExecSQL(const QString &sql);
    Q_INVOKABLE QString GetFIOPadeg(const QString &fio, int sex, int padeg);

    // Whether a declined name has as many words as the name (words separated by blanks and
    // full stops, so each initial is one); a declension that fails it is dropped.
    static bool SameWordCount(const QString &fio, const QString &declined);
};
