#pragma once

#include <velmscript/object.h>

#include <QString>
#include <QVariant>

namespace script {
class Engine;
}

// A student of a ranking as the ranking script keeps him (class TStudentInfo): his key, mean
// score, whether a module is missing or failed, grade, name and sort key.
class TStudentInfo : public script::Object
{
public:
    script::Value StudentID;
    script::Value Credits_Avg;
    bool Low_Exists = false;
    QString ECTS;
    QString FIO;
    qint64 SortOrder = 0;

    // The mean score in whole hundredths (87.35 -> 8735); 0 when it is not a number.
    qint64 ScoreHundredths() const;

    // Registers the class with its constructor Create.
    static void Register(script::Engine &engine);
};
