#pragma once

#include <QString>

// Where a kind of curricula keeps its headers: the traditional curricula (EPTITLE) or the
// credit ones (B_STUDYPLAN_TITLE). The list, the header and confirmation dialogs, copying and
// deleting are the same for both and read the names from here.
struct TPlanTables
{
    QString Title;           // the header table
    QString Key;             // its key column
    QString Paste;           // the procedure that copies headers with their content
    QString ExportAction;    // "Action" of the export through "Replicator"
    bool MarkSystem = false; // headers carry MARKSYSTEM (5 or 12)
    // Headers carry PACKAGEID (not 0: from another database, read only); a confirmed
    // curriculum of this kind is read only until its confirmation is cancelled.
    bool Packages = false;

    static const TPlanTables &Traditional();
    static const TPlanTables &Credit();
};
