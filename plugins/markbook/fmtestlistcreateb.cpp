/*
 * Builds the module sheet wizard on the exam sheet wizard's window: the protected base constructor
 * builds the pages, this constructor adds the personal sheets box to the sheet form and runs
 * init(), and the overridden hooks send preparation, creation and printing to a TTestListCreate_B.
 * The personal choice is stored on its own under the window's object name with the Personal key:
 * it is read after init() and written back in done().
 */
#include "fmtestlistcreateb.h"

#include "frtestlist.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QSpinBox>

namespace {

const QString KeyPersonal = QStringLiteral("Personal");

} // namespace

TfmTestListCreate_B::TfmTestListCreate_B(IVelmApplication *application,
                                         const QVariant &studentId,
                                         int studyPlanId,
                                         const QString &variantIds,
                                         QWidget *parent)
    : TfmTestListCreate(application, QStringLiteral("TfmTestListCreate_B"), parent)
    , m_studentIdB(studentId)
    , m_studyPlanId(studyPlanId)
    , m_variantIds(variantIds)
    , m_createB(application)
{
    setWindowTitle(LxTr("Мастер создания экзаменационных ведомостей"));
    m_frame->SetEmptyText(LxTr("Нет ведомостей: нет студентов, которых можно включить в "
                               "ведомость этого модуля."));
    // Checking personal sheets unchecks and disables the student limit; unchecking only re-enables
    // the box and leaves the limit off.
    m_personal = new QCheckBox(LxTr("Индивидуальные ведомости"), this);
    m_sheetForm->addRow(QString(), m_personal);
    connect(m_personal, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_limitOn->setChecked(false);
        m_limitOn->setEnabled(!on);
    });
    init();
    // The personal choice is read after init(), so a stored personal setting turns off, through
    // the toggled handler, any limit that init() read.
    QDomDocument document = AppSettings();
    if (!document.isNull()) {
        try {
            m_personal->setChecked(
                    TXMLIniFile(document).ReadBool(objectName(), KeyPersonal, false));
        } catch (const LxError &error) {
            // A failed read is logged and leaves the box unchecked; the wizard still opens.
            Log(error.message(), elError);
        }
    }
}

bool TfmTestListCreate_B::Execute(IVelmApplication *application,
                                  const QVariant &studentId,
                                  int studyPlanId,
                                  const QString &variantIds,
                                  QWidget *parent)
{
    TfmTestListCreate_B wizard(application, studentId, studyPlanId, variantIds, parent);
    // Acceptance alone is not success: the module preparation must also report that sheets were
    // created.
    return wizard.exec() == QDialog::Accepted && wizard.created();
}

void TfmTestListCreate_B::prepare()
{
    // Copied just before Prepare so the preparation sees the box as it is now, not as it was when
    // the wizard opened.
    m_createB.Personal = m_personal->isChecked();
    m_createB.Prepare(m_variantIds, m_studyPlanId, m_studentIdB);
}

void TfmTestListCreate_B::create(const std::function<void(int)> &progress)
{
    m_createB.Create(progress);
}

void TfmTestListCreate_B::done(int result)
{
    QDomDocument document = AppSettings();
    if (!document.isNull()) {
        try {
            // Saved on every close, cancel included, before the base class finishes closing.
            TXMLIniFile(document).WriteBool(objectName(), KeyPersonal, m_personal->isChecked());
        } catch (const LxError &error) {
            Log(error.message(), elError);
        }
    }
    TfmTestListCreate::done(result);
}
