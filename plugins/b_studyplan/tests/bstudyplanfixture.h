#pragma once

#include "pluginfixture.h"
#include "variantentries.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The variant entries of a test: each answers through its function (default: nothing chosen,
// nothing kept) and counts its calls.
class TestVariantEntries : public TVariantEntries
{
public:
    std::function<bool(TStudyplanParams &)> Select;
    std::function<bool(fb::Transaction &, qint64 &, const TStudyplanParams &)> Edit;
    std::function<bool(fb::Transaction &, const TStudyplanParams &, bool)> Delete;
    int Selects = 0;
    int Edits = 0;

    bool SelectVariant(TStudyplanParams &params) override;
    bool EditVariant(fb::Transaction &transaction,
                     qint64 &variantId,
                     const TStudyplanParams &params) override;
    bool
    DeleteVariant(fb::Transaction &transaction, const TStudyplanParams &params, bool ask) override;
};

// The credit curricula on the real host: the register fixture's installation with the shipped
// rights, the operator PETROV (see start), disciplines 1 Анатомия, 2 Биология, 3 Химия, 4
// Латинский язык, 5 Философия, 6 Этика (electives are variants of type "Е") and the variants:
//   100 Анатомия 2024– (modules 101 "1. Кости" 3 credits, 102 "2. Мышцы" 2.5 credits, the
//       second one semester later), 110 Биология 2024–2025, 111 its continuation 2026–
//       (same HISTORYID), 120 Химия 2025–, 130/140/150 Латынь/Философия/Этика 2025– of type "Е".
// Curriculum 500: 2025/26, semester 1, unconfirmed, variants 100 and 110.
class BStudyPlanFixture : public RegisterFixture
{
protected:
    void SetUp() override;
    // Logs in as SYSDBA or as PETROV with the group's rights, and prepares the host.
    void start(const QString &user = QStringLiteral("SYSDBA"),
               const QString &groupRights = QString());
    // PETROV with every right of the curricula.
    void startOperator();

    QVariant scalar(const QString &sql);
    // The rows of a select as "a:b:c" lines.
    QStringList rows(const QString &sql);
    // The journal rows of the module "Учебный план" and their children, as "action:text".
    QStringList journal();
    // Selects register rows (students 101..105 are rows 0..4).
    void mark(const QList<int> &rows);
    // The selector will choose this variant.
    void choose(qint64 variant, int discipline);

    TestVariantEntries Entries;
};

// The text of the error work raises; empty when it raises none.
QString MessageOf(const std::function<void()> &work);
