/*
 * Builds the pre-scan dialog from the scanner's current state and writes the choices back through
 * Apply. The constructor fills a mode list and a resolution list from the scanner and preselects
 * values; Apply sends only a changed mode and then the chosen resolution back to the scanner.
 */
#include "scansettingsdialog.h"

#include "lxnls.h"
#include "sanescanner.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

TScanSettingsDialog::TScanSettingsDialog(TSaneScanner &scanner, QWidget *parent)
    : QDialog(parent)
    , m_scanner(scanner)
    , m_mode(new QComboBox(this))
    , m_resolution(new QComboBox(this))
{
    setWindowTitle(LxTr("Параметры сканирования"));
    auto *form = new QFormLayout(this);
    form->addRow(LxTr("Устройство:"), new QLabel(scanner.DeviceName(), this));
    form->addRow(LxTr("Режим:"), m_mode);
    form->addRow(LxTr("Разрешение, точек на дюйм:"), m_resolution);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(LxTr("Сканировать"));
    buttons->button(QDialogButtonBox::Cancel)->setText(LxTr("Отмена"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_mode->addItems(scanner.Modes());
    // A mode missing from the list leaves the first entry selected.
    m_mode->setCurrentText(scanner.Mode());
    m_mode->setEnabled(m_mode->count() > 0);
    for (const int dpi : scanner.Resolutions())
        m_resolution->addItem(QString::number(dpi), dpi);
    // A photo needs no more than a few hundred dots per inch; 300 when the device offers it.
    const int current = scanner.Resolution();
    int index = m_resolution->findData(current);
    // A current resolution that is not offered, or is below 150, is replaced by 300; when 300 is
    // not offered either, qMax picks the first entry.
    if (index < 0 || current < 150)
        index = m_resolution->findData(300);
    m_resolution->setCurrentIndex(qMax(0, index));
    m_resolution->setEnabled(m_resolution->count() > 0);
}

void TScanSettingsDialog::Apply()
{
    // The mode is sent only when it differs, then the resolution, whose combo item holds the value
    // in dots per inch as data.
    if (m_mode->count() > 0 && m_mode->currentText() != m_scanner.Mode())
        m_scanner.SetMode(m_mode->currentText());
    if (m_resolution->count() > 0)
        m_scanner.SetResolution(m_resolution->currentData().toInt());
}
