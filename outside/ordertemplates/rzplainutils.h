#pragma once

#include <QObject>
#include <QString>

// "Utils" of a template rendered by velmtemplate, outside the orders window: MsgOut writes to
// stderr, ExecSQL is refused, names are declined by the declension library.
class TTemplateToolUtils : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void MsgOut(const QString &str, int fontSize, int color);
    Q_INVOKABLE void ExecSQL(const QString &sql);
    Q_INVOKABLE QString GetFIOPadeg(const QString &fio, int sex, int padeg);
};
