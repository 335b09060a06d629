/*
 * Holds the fixed table of exchange jobs and finds one by its action.
 */
#include "repljob.h"

#include <array>

const TReplJob *TReplJob::Find(const QString &action)
{
    // A function-local static, so the table is built on the first call and the pointers Find
    // returns stay valid afterwards. The two plan exports share the right actStudyPlansExport.
    static const std::array<TReplJob, 6> jobs{{
            {QStringLiteral("rpImport"),
             QStringLiteral("import.pass"),
             true,
             QStringLiteral("actReplicatorImport")},
            {QStringLiteral("rpExportStudents"),
             QStringLiteral("export_students.pass"),
             false,
             QStringLiteral("actReplicatorExportStudents")},
            {QStringLiteral("rpExportPlans"),
             QStringLiteral("export_plans.pass"),
             false,
             QStringLiteral("actStudyPlansExport")},
            {QStringLiteral("rpExportECTSPlans"),
             QStringLiteral("export_plans_ects.pass"),
             false,
             QStringLiteral("actStudyPlansExport")},
            {QStringLiteral("rpExportGuides"),
             QStringLiteral("export_guides.pass"),
             false,
             QStringLiteral("actReplicatorExportGuides")},
            {QStringLiteral("rpExportPlacePlan"),
             QStringLiteral("export_placeplan.pass"),
             false,
             QStringLiteral("actPlacePlanExport")},
    }};
    // The first match is returned; the comparison ignores case, so "RPIMPORT" finds the import
    // job.
    for (const TReplJob &job : jobs)
        if (job.action.compare(action, Qt::CaseInsensitive) == 0)
            return &job;
    return nullptr;
}
