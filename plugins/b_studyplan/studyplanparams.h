#pragma once

#include <QtGlobal>

// What the windows of the credit curricula pass each other by value: the year and discipline
// to show, the presets of a new variant, and on return from the selector the chosen variant.
struct TStudyplanParams
{
    qint16 EduYear = 0;      // 0 or less: not fixed
    qint16 SpecialityID = 0; // preset of a new variant; 0: none
    qint16 Stream = 0;       // preset of a new variant; 0: none
    qint16 DisciplineID = 0;
    qint64 VariantID = 0;  // 0: none
    bool EditOnly = false; // the selector maintains variants and chooses none
};
