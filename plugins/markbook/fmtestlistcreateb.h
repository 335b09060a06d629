#pragma once

#include "fmtestlistcreate.h"
#include "testlistcreateb.h"

// The module sheet wizard: the exam sheet wizard's window over the module sheets' preparation,
// with personal sheets among the parameters.
class TfmTestListCreate_B : public TfmTestListCreate
{
    Q_OBJECT

public:
    // The wizard for the modules (VARIANTID values joined with ",") of the student's semester.
    TfmTestListCreate_B(IVelmApplication *application,
                        const QVariant &studentId,
                        int studyPlanId,
                        const QString &variantIds,
                        QWidget *parent = nullptr);

    // Shows the wizard modally; true when sheets were created.
    static bool Execute(IVelmApplication *application,
                        const QVariant &studentId,
                        int studyPlanId,
                        const QString &variantIds,
                        QWidget *parent = nullptr);

    TTestListCreate_B &DataB() { return m_createB; }
    QCheckBox *PersonalBox() const { return m_personal; }

protected:
    void done(int result) override;
    TTestListParams &params() override { return m_createB; }
    TTestListSet &sheets() override { return m_createB.Sheets(); }
    void prepare() override;
    void create(const std::function<void(int)> &progress) override;
    bool created() const override { return m_createB.Created(); }
    void print() override { m_createB.Print(); }
    QString shownGroup(int index) override { return m_createB.ShownGroup(index); }

private:
    QVariant m_studentIdB;
    int m_studyPlanId;
    QString m_variantIds;
    TTestListCreate_B m_createB;
    QCheckBox *m_personal = nullptr;
};
