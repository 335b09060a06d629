#pragma once

#include "lxlib_global.h"

#include <QDialog>

class QComboBox;
class TSaneScanner;

// The device's own settings before a scan: its scan mode and resolution.
class LXLIB_EXPORT TScanSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    TScanSettingsDialog(TSaneScanner &scanner, QWidget *parent = nullptr);

    QComboBox *ModeBox() const { return m_mode; }
    QComboBox *ResolutionBox() const { return m_resolution; }
    // Sets the chosen mode and resolution on the device (ESaneError when it refuses).
    void Apply();

private:
    TSaneScanner &m_scanner;
    QComboBox *m_mode;
    QComboBox *m_resolution;
};
