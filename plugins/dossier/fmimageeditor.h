#pragma once

#include "imageeditor.h"

#include <QDialog>

#include <functional>

class QLabel;
class QScrollArea;
class QSlider;
class TDossier;
class TLxScanner;
class TWindowActions;
class TZImage;

// The photo editor window over TImageEditor: the picture in a scroll box with the frame, the
// preview of the compressed crop, the zoom and quality bars, the commands and the status bar
// with the crop's size and resolution. The quality, size and position are kept in the user's
// settings.
class TfmImageEditor : public QDialog
{
    Q_OBJECT

public:
    explicit TfmImageEditor(QWidget *parent = nullptr);
    ~TfmImageEditor() override;

    // Edits the card's PHOTO: loads it, shows the editor modally and, on "Сохранить и закрыть",
    // writes the result into the card (which saves it with its own Save). True in that case.
    static bool EditPhoto(TDossier &card, QWidget *parent = nullptr);

    TImageEditor &Editor() { return m_editor; }
    TWindowActions &Actions() const { return *m_actions; }
    TZImage *Image() const { return m_image; }
    QSlider *ZoomBar() const { return m_zoomBar; }
    QSlider *QualityBar() const { return m_qualityBar; }
    // The preview as last drawn (112 by 140).
    QImage PreviewImage() const { return m_preview; }
    QString SizePanel() const;
    QString ResolutionPanel() const;
    TLxScanner &Twain() const { return *m_twain; }

    // Loads the card's value; an error empties the picture and is shown, the window still opens.
    void LoadFromField(const QVariant &value);
    // After a change of the picture, the zoom or the frame: the control and the preview follow.
    void ApplyZoom();
    void RefreshPreview();

    // The file dialogs and the error display; tests replace them.
    std::function<QString()> ChooseFileToLoad;
    std::function<QString()> ChooseFileToSave;
    std::function<void(const QString &message)> ShowError;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildActions();
    void buildUserInterface();
    void loadFromFile();
    void saveToFile();
    void clear();
    void acquire();
    void selectSource();
    void fitAndApply();
    void zoomBarMoved(int position);
    void loadSettings();
    void saveSettings();

    TImageEditor m_editor;
    TWindowActions *m_actions = nullptr;
    TLxScanner *m_twain = nullptr;
    bool m_twainAvailable = false;
    QScrollArea *m_scroll = nullptr;
    TZImage *m_image = nullptr;
    QLabel *m_previewBox = nullptr;
    QSlider *m_zoomBar = nullptr;
    QSlider *m_qualityBar = nullptr;
    QLabel *m_sizePanel = nullptr;
    QLabel *m_resolutionPanel = nullptr;
    QImage m_preview;
    bool m_settingZoom = false;
};
