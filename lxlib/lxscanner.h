#pragma once

#include "lxlib_global.h"
#include "sanescanner.h"

#include <QImage>
#include <QObject>

class QWidget;

// Picture acquisition for the windows: the device list, the device's settings dialog and a scan
// with a progress dialog that can cancel. The device chosen last is used by Acquire.
class LXLIB_EXPORT TLxScanner : public QObject
{
    Q_OBJECT

public:
    explicit TLxScanner(QObject *parent = nullptr);

    // SANE reports at least one device. Never raises: a SANE that cannot start offers nothing.
    static bool IsTwainDriverAvailable();
    // Chooses the first device unless one was chosen.
    void InitTWAIN();
    QString DataSource() const { return m_source; }
    void SetDataSource(const QString &deviceName) { m_source = deviceName; }
    // Lets the user choose among the devices; false when cancelled or there are none.
    bool SelectDataSource(QWidget *parent = nullptr);
    // Opens the chosen device, shows its settings and scans. On success the picture is put into
    // bitmap and OnScanReady raised, and true returned; a cancelled dialog or scan leaves bitmap
    // as it was and returns false. ESaneError with SANE's status text when the device fails.
    bool Acquire(QImage &bitmap, QWidget *parent = nullptr);

    // The scanner itself (for its options, as the settings dialog sets them).
    TSaneScanner &Scanner() { return m_scanner; }

signals:
    void OnScanReady();

private:
    TSaneScanner m_scanner;
    QString m_source;
};
