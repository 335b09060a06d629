/*
 * ScoreHundredths turns the script's mean score into whole hundredths for the ranking comparisons.
 * Register exposes TStudentInfo to the script with a factory, the constructor Create and six
 * properties whose getters and setters read and write the C++ fields directly. As a result, Sort
 * and GradeRelative see exactly the values the script assigned.
 */
#include "studentinfo.h"

#include <velmscript/engine.h>

#include <cmath>

qint64 TStudentInfo::ScoreHundredths() const
{
    // An empty or null mean scores 0, which places such a student last among the passing students.
    if (Credits_Avg.isEmpty() || Credits_Avg.isNull())
        return 0;
    // The value is scaled and then rounded to the nearest whole number. For example, 87.346 gives
    // 8734.6, which becomes 8735.
    return qint64(std::llround(Credits_Avg.toFloat() * 100.0));
}

void TStudentInfo::Register(script::Engine &engine)
{
    using script::Args;
    using script::Object;
    using script::Value;
    // Casts the engine's object back to TStudentInfo. The accessors are registered on the class
    // whose factory creates TStudentInfo objects.
    auto self = [](Object &s) -> TStudentInfo & { return static_cast<TStudentInfo &>(s); };
    // SortOrder is handed to the script as a 64-bit integer and read back through toInt.
    // Low_Exists, ECTS and FIO are converted with toBool and toString.
    engine.addClass(QStringLiteral("TStudentInfo"))
            .factory([] { return new TStudentInfo; })
            .constructor(QStringLiteral("constructor Create"))
            .property(
                    QStringLiteral("property StudentID: Variant"),
                    [self](Object &s, Args &) { return self(s).StudentID; },
                    [self](Object &s, Args &, const Value &v) { self(s).StudentID = v; })
            .property(
                    QStringLiteral("property Credits_Avg: Variant"),
                    [self](Object &s, Args &) { return self(s).Credits_Avg; },
                    [self](Object &s, Args &, const Value &v) { self(s).Credits_Avg = v; })
            .property(
                    QStringLiteral("property Low_Exists: Boolean"),
                    [self](Object &s, Args &) { return Value(self(s).Low_Exists); },
                    [self](Object &s, Args &, const Value &v) { self(s).Low_Exists = v.toBool(); })
            .property(
                    QStringLiteral("property ECTS: string"),
                    [self](Object &s, Args &) { return Value(self(s).ECTS); },
                    [self](Object &s, Args &, const Value &v) { self(s).ECTS = v.toString(); })
            .property(
                    QStringLiteral("property FIO: string"),
                    [self](Object &s, Args &) { return Value(self(s).FIO); },
                    [self](Object &s, Args &, const Value &v) { self(s).FIO = v.toString(); })
            .property(
                    QStringLiteral("property SortOrder: Integer"),
                    [self](Object &s, Args &) { return Value(int64_t(self(s).SortOrder)); },
                    [self](Object &s, Args &, const Value &v) { self(s).SortOrder = v.toInt(); });
}
