/*
 * Chooses a SANE device by name and scans from it through a TSaneScanner member. The name in
 * m_source is set by InitTWAIN, SelectDataSource or SetDataSource. Acquire reopens the scanner
 * only when that name differs from the open device, then runs the settings dialog and scans under
 * a progress dialog whose Cancel button stops the scan through the progress callback.
 */
#include "lxscanner.h"

#include "lxnls.h"
#include "scansettingsdialog.h"

#include <QApplication>
#include <QInputDialog>
#include <QProgressDialog>

TLxScanner::TLxScanner(QObject *parent)
    : QObject(parent)
{}

bool TLxScanner::IsTwainDriverAvailable()
{
    try {
        // Devices can raise ESaneError when SANE cannot start; that is reported as no device.
        return !TSaneScanner::Devices().isEmpty();
    } catch (const ESaneError &) {
        return false;
    }
}

void TLxScanner::InitTWAIN()
{
    // A name already chosen is kept, even when that device is no longer listed.
    if (!m_source.isEmpty())
        return;
    const QList<TSaneScanner::Device> devices = TSaneScanner::Devices();
    if (!devices.isEmpty())
        m_source = devices.first().name;
}

bool TLxScanner::SelectDataSource(QWidget *parent)
{
    const QList<TSaneScanner::Device> devices = TSaneScanner::Devices();
    if (devices.isEmpty())
        return false;
    QStringList items;
    int current = 0;
    for (const TSaneScanner::Device &device : devices) {
        if (device.name == m_source)
            current = int(items.size());
        items << QStringLiteral("%1 — %2").arg(device.name, device.description);
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent,
                                                 LxTr("Выбор источника"),
                                                 LxTr("Источник изображения:"),
                                                 items,
                                                 current,
                                                 false,
                                                 &ok);
    if (!ok)
        return false;
    // The list is not editable and labels are built in the same order as devices, so the label's
    // index is also the device's index.
    m_source = devices.at(items.indexOf(chosen)).name;
    return true;
}

bool TLxScanner::Acquire(QImage &bitmap, QWidget *parent)
{
    InitTWAIN();
    if (m_source.isEmpty())
        throw ESaneError(LxTr("Нет доступных устройств для получения изображения"));
    // The open device is reused while its name matches, so the scanner's options stay as they were
    // set.
    if (m_scanner.DeviceName() != m_source)
        m_scanner.Open(m_source);
    TScanSettingsDialog settings(m_scanner, parent);
    if (settings.exec() != QDialog::Accepted)
        return false;
    settings.Apply();

    QProgressDialog progress(LxTr("Сканирование..."), LxTr("Отмена"), 0, 100, parent);
    progress.setWindowTitle(LxTr("Получение изображения"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    QImage scanned;
    try {
        scanned = m_scanner.Scan([&progress](int percent) {
            // Capped at 99 because a progress dialog resets itself on reaching its maximum, which
            // would happen before Scan returns.
            progress.setValue(qMin(percent, 99));
            QApplication::processEvents();
            // Returning false asks Scan to stop, after processEvents has let the Cancel click
            // arrive.
            return !progress.wasCanceled();
        });
    } catch (const ESaneError &) {
        // A device that failed may be gone: it is opened afresh next time.
        m_scanner.Close();
        throw;
    }
    progress.reset();
    // A null picture, as after a cancelled scan, leaves bitmap as it was.
    if (scanned.isNull())
        return false;
    bitmap = scanned;
    emit OnScanReady();
    return true;
}
