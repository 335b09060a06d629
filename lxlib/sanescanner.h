#pragma once

#include "lxerror.h"
#include "lxlib_global.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// An error of the scanner interface; the message carries SANE's status text.
class LXLIB_EXPORT ESaneError : public LxError
{
public:
    using LxError::LxError;
    QString className() const override { return QStringLiteral("ESaneError"); }
};

// One scanner (or camera) reached through SANE, without windows: the devices SANE reports,
// opening one, its scan mode and resolution, and a scan into a picture. SANE is initialised once
// per process, on first use (SANE_CONFIG_DIR names its configuration then).
class LXLIB_EXPORT TSaneScanner
{
public:
    struct Device
    {
        QString name;        // what sane_open takes, e.g. "test:0"
        QString description; // vendor, model and type for the user
    };

    TSaneScanner() = default;
    ~TSaneScanner();
    TSaneScanner(const TSaneScanner &) = delete;
    TSaneScanner &operator=(const TSaneScanner &) = delete;

    // The devices SANE reports now (local and network ones). ESaneError when SANE cannot start.
    static QList<Device> Devices();

    // Opens the device (closing the one open before). ESaneError when it cannot be opened.
    void Open(const QString &deviceName);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    QString DeviceName() const { return m_deviceName; }

    // The device's scan modes ("Color", "Gray", "Lineart" ...) and the current one.
    QStringList Modes() const;
    QString Mode() const;
    void SetMode(const QString &mode);
    // Resolutions in dots per inch offered for choice, and the current one (0 when the device
    // has no resolution option).
    QList<int> Resolutions() const;
    int Resolution() const;
    void SetResolution(int dpi);
    // Any option by its SANE name: booleans, integers, fixed-point numbers and strings.
    // ESaneError when the device has no such option or refuses the value.
    void SetOption(const QString &name, const QVariant &value);
    QVariant Option(const QString &name) const;

    // Called with the percentage done (0 to 100); returning false cancels the scan.
    using Progress = std::function<bool(int percent)>;
    // Scans one picture (grey or colour, one frame or three). Returns a null picture when the
    // scan was cancelled through the progress; ESaneError with SANE's status text when the
    // device fails (or disappears) during the scan.
    QImage Scan(const Progress &progress = {});

private:
    int optionIndex(const QString &name) const;
    void *m_handle = nullptr;
    QString m_deviceName;
};
