/*
 * Gives the two fixed sets of header table, key, paste procedure and export action names as
 * function-local statics, built once on first call and shared by reference, so callers may keep
 * the returned reference.
 */
#include "plantables.h"

const TPlanTables &TPlanTables::Traditional()
{
    // The values follow the field order: Title, Key, Paste, ExportAction, MarkSystem set, Packages
    // not set.
    static const TPlanTables tables{QStringLiteral("EPTITLE"),
                                    QStringLiteral("EPTITLEID"),
                                    QStringLiteral("SP_EPTITLES_PASTE"),
                                    QStringLiteral("rpExportPlans"),
                                    true,
                                    false};
    return tables;
}

const TPlanTables &TPlanTables::Credit()
{
    static const TPlanTables tables{QStringLiteral("B_STUDYPLAN_TITLE"),
                                    QStringLiteral("STUDYPLANID"),
                                    QStringLiteral("SP_STUDYPLANS_PASTE"),
                                    QStringLiteral("rpExportECTSPlans"),
                                    false,
                                    true};
    return tables;
}
