#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A drawn stand-in for a student's photograph: a silhouette with the initials on a coloured
// background, 140 by 175 pixels, as JPEG. Never anyone's face. The same arguments give the
// same bytes. The initials are drawn only in a QGuiApplication (fonts need one).
class DemoPhoto
{
public:
    static constexpr int Width = 140;
    static constexpr int Height = 175;

    static QByteArray make(const QString &initials, bool female, quint64 key);
};
