#pragma once

#include "usercolorsettings.h"

#include <QDialog>

#include <functional>

class IVelmApplication;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QTableWidget;
class TColorButton;

// The colour settings of the grids: every change shows at once in the sample and, through
// ScreenRefresh, in the open windows; OK stores the colours, any other close undoes them.
class TfmColorSettings : public QDialog
{
    Q_OBJECT

public:
    explicit TfmColorSettings(IVelmApplication *application, QWidget *parent = nullptr);

    TUserColorSettings &Settings() { return m_settings; }
    QComboBox *GridKinds() const { return m_grids; }
    QListWidget *Elements() const { return m_elements; }
    TColorButton *Foreground() const { return m_fg; }
    TColorButton *Background() const { return m_bg; }
    QCheckBox *FontStyle() const { return m_fontStyle; }
    QCheckBox *Bold() const { return m_bold; }
    QTableWidget *Sample() const { return m_sample; }

    std::function<void(const QString &message)> ShowError;

protected:
    void done(int result) override;

private:
    void gridChanged();
    void showElement();
    void apply();
    void paintSample();
    void refreshScreen();
    template<typename F>
    void guarded(F step);

    IVelmApplication *m_application;
    TUserColorSettings m_settings;
    QComboBox *m_grids;
    QListWidget *m_elements;
    TColorButton *m_fg;
    TColorButton *m_bg;
    QCheckBox *m_fontStyle;
    QGroupBox *m_styles;
    QCheckBox *m_bold;
    QCheckBox *m_italic;
    QCheckBox *m_underline;
    QTableWidget *m_sample;
    bool m_loading = false;
};
