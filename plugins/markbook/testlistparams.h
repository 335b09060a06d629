#pragma once

#include "autonum.h"
#include "testlistset.h"

#include <QString>
#include <QVariant>

// The parameters of a sheet wizard, the same for exam sheets and module sheets: the default
// date, the "Ведомость для" choice, retakes, the limit of students per sheet and the
// numbering. Both wizards keep the three numbers in one settings section, so they continue
// one numbering.
class TTestListParams
{
public:
    // The settings section the three numbers are kept in.
    static QString SettingsSection();

    QVariant TestDate;
    TTestListSet::For Choice = TTestListSet::ForGroup;
    bool Retake = false;
    bool LimitOn = false;
    int MaxStudents = 16;
    TAutoNum AutoNum;

    // Reads and writes seMaxStudents, seAutoNumNum and seAutoNumDNum of the application
    // settings; what is not a number of at least 1 reads as the default.
    void LoadSettings();
    void SaveSettings() const;

protected:
    // LxError for a choice, limit or start number out of range.
    void CheckParams() const;
};
