/*
 * A modal photo editor: it takes a picture from the card's PHOTO field, a file or a TWAIN scanner,
 * lets the user move a frame over it at a chosen zoom, and previews the frame's crop compressed at
 * the chosen quality. The picture, frame, zoom and quality live in m_editor. The TZImage shows the
 * visible part and reports frame moves back into m_editor, and ApplyZoom is the step that pushes
 * m_editor's state into the widgets after each change. EditPhoto runs the round trip and writes
 * Result into the card only on accept. Geometry and quality are kept in the application settings.
 */
#include "fmimageeditor.h"

#include "dossier.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxscanner.h>
#include <lxlib/uedbr.h>
#include <lxlib/xmlinifile.h>
#include <lxlib/zimage.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Also used as the object name, so the settings section and the dialog share one name.
const QString SettingsSection = QStringLiteral("TfmImageEditor");
// The preview box is 2 pixels larger than this to leave room for its border.
const QSize PreviewSize(112, 140);

} // namespace

TfmImageEditor::TfmImageEditor(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(SettingsSection);
    setProperty("HelpContext", 2110);
    setWindowTitle(LxTr("Редактирование фотографии"));
    // These defaults use a message box and the file dialogs; the actions call them only through
    // these members.
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
    // The dialog opens in the folder of the file the editor last used; an empty result means it
    // was cancelled.
    ChooseFileToLoad = [this] {
        return QFileDialog::getOpenFileName(
                this,
                LxTr("Загрузить рисунок"),
                QFileInfo(m_editor.FileName()).path(),
                QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg *.jpeg);;"
                               "Bitmaps (*.bmp)"));
    };
    ChooseFileToSave = [this] {
        QFileDialog dialog(this,
                           LxTr("Сохранить рисунок"),
                           m_editor.FileName(),
                           QStringLiteral("JPEG Image File (*.jpg *.jpeg);;Bitmaps (*.bmp)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without a suffix gets .jpg; a cancelled dialog returns an empty string,
        // which saveToFile takes as no choice.
        dialog.setDefaultSuffix(QStringLiteral("jpg"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    m_twain = new TLxScanner(this);
    buildActions();
    buildUserInterface();
    // A failing TWAIN start is only logged: the dialog still opens, with Acquire and Select source
    // disabled.
    m_twainAvailable = TLxScanner::IsTwainDriverAvailable();
    if (m_twainAvailable) {
        try {
            m_twain->InitTWAIN();
        } catch (const LxError &error) {
            Log(error.message(), elError);
            m_twainAvailable = false;
        }
    }
    // Loading the quality goes through the bar, whose handler passes it to m_editor; ApplyZoom
    // then brings the image, frame and preview into line with the editor.
    loadSettings();
    ApplyZoom();
    m_actions->Update();
}

TfmImageEditor::~TfmImageEditor()
{
    // Saved on destruction, so geometry and quality are kept whether the dialog was accepted or
    // cancelled.
    saveSettings();
}

void TfmImageEditor::buildActions()
{
    m_actions = new TWindowActions(this);
    m_actions->ShowError = [this](const QString &message) { ShowError(message); };
    // Save to file and Clear need a picture, and the scanner actions need a working TWAIN; Load
    // and Save and close carry no condition.
    const auto hasPicture = [this] { return !m_editor.Empty(); };
    const auto twain = [this] { return m_twainAvailable; };
    m_actions->Add({
            {"actImageEditorLoadFromFile",
             LxTrNoop("Загрузить из файла"),
             QKeySequence(Qt::CTRL | Qt::Key_O),
             [this] { loadFromFile(); },
             {},
             false,
             false},
            {"actImageEditorSaveToFile",
             LxTrNoop("Сохранить в файл"),
             {},
             [this] { saveToFile(); },
             hasPicture,
             false,
             false},
            {"actImageEditorClear",
             LxTrNoop("Очистить изображение"),
             QKeySequence(Qt::CTRL | Qt::Key_L),
             [this] { clear(); },
             hasPicture,
             false,
             false},
            {"actImageEditorAquare",
             LxTrNoop("Получить изображение"),
             QKeySequence(Qt::CTRL | Qt::Key_A),
             [this] { acquire(); },
             twain,
             false,
             false},
            {"actImageEditorSelectSource",
             LxTrNoop("Выбрать источник"),
             {},
             [this] { selectSource(); },
             twain,
             false,
             false},
            {"actImageEditorSaveAndClose",
             LxTrNoop("Сохранить и закрыть"),
             QKeySequence(Qt::CTRL | Qt::Key_S),
             [this] { accept(); },
             {},
             false,
             false},
    });
    for (QAction *action : m_actions->Actions())
        action->setToolTip(action->text());
}

void TfmImageEditor::buildUserInterface()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *body = new QHBoxLayout;
    root->addLayout(body, 1);

    m_scroll = new QScrollArea(this);
    // The image widget keeps the size ApplyZoom gives it, and the area scrolls around it.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette sky = m_scroll->palette();
    sky.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0));
    m_scroll->setPalette(sky);
    m_scroll->viewport()->setPalette(sky);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_image = new TZImage;
    m_image->SetShowBorder(false);
    m_image->SetKeepAspect(false);
    // Zoom comes only from m_editor through ApplyZoom; the widget shows the bitmap it is given at
    // the size it is given.
    m_image->SetAllowZoom(false);
    m_image->SetSelRect(m_editor.Frame());
    m_scroll->setWidget(m_image);
    body->addWidget(m_scroll, 1);

    auto *panel = new QWidget(this);
    panel->setMinimumHeight(300);
    auto *side = new QVBoxLayout(panel);
    m_previewBox = new QLabel(panel);
    m_previewBox->setFixedSize(PreviewSize + QSize(2, 2));
    m_previewBox->setFrameShape(QFrame::Box);
    m_previewBox->setAlignment(Qt::AlignCenter);
    side->addWidget(m_previewBox, 0, Qt::AlignHCenter);

    side->addWidget(new QLabel(LxTr("Масштаб"), panel));
    m_zoomBar = new QSlider(Qt::Horizontal, panel);
    // The bar's range comes from TImageEditor, so the bar and the editor agree on zoom positions.
    m_zoomBar->setRange(TImageEditor::MinZoomBar, TImageEditor::MaxZoomBar);
    m_zoomBar->setPageStep(5);
    m_zoomBar->setTickInterval(25);
    m_zoomBar->setTickPosition(QSlider::TicksBelow);
    m_zoomBar->setValue(m_editor.ZoomBar());
    side->addWidget(m_zoomBar);
    side->addWidget(new QLabel(LxTr("Качество"), panel));
    m_qualityBar = new QSlider(Qt::Horizontal, panel);
    // Quality runs from 1 to 100 and is passed straight to SetQuality.
    m_qualityBar->setRange(1, 100);
    m_qualityBar->setTickInterval(10);
    m_qualityBar->setTickPosition(QSlider::TicksBelow);
    m_qualityBar->setValue(m_editor.Quality());
    side->addWidget(m_qualityBar);

    for (const char *name : {"actImageEditorLoadFromFile",
                             "actImageEditorSaveToFile",
                             "actImageEditorClear",
                             "actImageEditorAquare",
                             "actImageEditorSelectSource"}) {
        auto *button = new QToolButton(panel);
        button->setDefaultAction(m_actions->Action(name));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Expanding width makes the five buttons line up as one column of equal width.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        side->addWidget(button);
    }
    side->addStretch(1);
    auto *saveButton = new QToolButton(panel);
    saveButton->setDefaultAction(m_actions->Action("actImageEditorSaveAndClose"));
    saveButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    saveButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = saveButton->font();
    bold.setBold(true);
    saveButton->setFont(bold);
    side->addWidget(saveButton);
    body->addWidget(panel);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(true);
    const QFontMetrics metrics(font());
    m_sizePanel = new QLabel(status);
    m_sizePanel->setAlignment(Qt::AlignCenter);
    // The panels are sized for wide sample values, so the status bar keeps its layout as the texts
    // change.
    m_sizePanel->setMinimumWidth(
            qMax(120, metrics.horizontalAdvance(m_editor.SizeText(9999999)) + 12));
    m_resolutionPanel = new QLabel(status);
    m_resolutionPanel->setAlignment(Qt::AlignCenter);
    m_resolutionPanel->setMinimumWidth(qMax(
            140, metrics.horizontalAdvance(LxTr("Разрешение: %1x%2").arg(9999).arg(9999)) + 12));
    status->addWidget(m_sizePanel);
    status->addWidget(m_resolutionPanel);
    status->addWidget(new QLabel(status), 1);
    root->addWidget(status);

    setMinimumWidth(340);
    // About 110 average characters by 36 lines; loadSettings may replace this with the saved
    // geometry.
    resize(metrics.averageCharWidth() * 110, metrics.height() * 36);

    connect(m_zoomBar, &QSlider::valueChanged, this, &TfmImageEditor::zoomBarMoved);
    // Each quality step recompresses the crop for the preview, and the tooltip follows the slider
    // live while it is dragged.
    connect(m_qualityBar, &QSlider::valueChanged, this, [this](int position) {
        m_editor.SetQuality(position);
        RefreshPreview();
        const QString hint = LxTr("Качество %1").arg(position);
        m_qualityBar->setToolTip(hint);
        if (m_qualityBar->isSliderDown())
            QToolTip::showText(QCursor::pos(), hint, m_qualityBar);
    });
    // Both frame signals copy the frame position into m_editor and refresh the preview, so the
    // stored crop always matches what is shown.
    const auto frameMoved = [this] {
        m_editor.SetFramePos(m_image->GetSelPos());
        RefreshPreview();
    };
    connect(m_image, &TZImage::SelMove, this, frameMoved);
    connect(m_image, &TZImage::SelPosChange, this, frameMoved);
}

void TfmImageEditor::zoomBarMoved(int position)
{
    // ApplyZoom moves the bar itself; without this guard the bar's signal would feed its position
    // back through SetZoomBar and ApplyZoom, overwriting a zoom that Fit chose.
    if (m_settingZoom)
        return;
    m_editor.SetZoomBar(position);
    ApplyZoom();
    const QString hint = LxTr("Масштаб %1%").arg(position);
    m_zoomBar->setToolTip(hint);
    if (m_zoomBar->isSliderDown())
        QToolTip::showText(QCursor::pos(), hint, m_zoomBar);
}

void TfmImageEditor::ApplyZoom()
{
    // The bar follows a zoom that Fit set.
    m_settingZoom = true;
    m_zoomBar->setValue(m_editor.ZoomBar());
    m_settingZoom = false;
    // When the whole picture is visible it is passed as is; otherwise only the visible part is
    // copied.
    const QRect visible = m_editor.VisiblePart();
    const QImage &picture = m_editor.Picture();
    m_image->SetBitmap(visible == picture.rect() ? picture : picture.copy(visible));
    m_image->resize(m_editor.ControlSize());
    // A frame left outside a smaller picture comes back over it.
    m_editor.SetFramePos(m_image->GetSelPos());
    QRect frame = m_editor.Frame();
    const QSize control = m_editor.ControlSize();
    // Example: a 300×200 control with a 112×140 frame at (250, 100) moves the frame to (188, 60);
    // a frame larger than the control goes to 0.
    frame.moveLeft(qMax(0, qMin(frame.left(), control.width() - frame.width())));
    frame.moveTop(qMax(0, qMin(frame.top(), control.height() - frame.height())));
    m_editor.SetFramePos(frame.topLeft());
    m_image->SetSelRect(frame);
    RefreshPreview();
    // Load, clear and scan all end here, so the picture-dependent actions are re-enabled or
    // disabled here.
    m_actions->Update();
}

void TfmImageEditor::RefreshPreview()
{
    // Starts as a blank box in the window colour, which is what shows for an empty editor or
    // failed decoding.
    m_preview = QImage(PreviewSize, QImage::Format_RGB32);
    m_preview.fill(palette().color(QPalette::Window));
    if (m_editor.Empty()) {
        m_sizePanel->clear();
        m_resolutionPanel->clear();
    } else {
        QByteArray data;
        try {
            // A compression failure is only logged: data stays empty, the size panel reports that
            // size and decoding yields nothing, so the preview stays blank.
            data = m_editor.CompressedCrop();
        } catch (const LxError &error) {
            Log(error.message(), elError);
        }
        m_sizePanel->setText(m_editor.SizeText(data.size()));
        m_resolutionPanel->setText(m_editor.ResolutionText());
        // The compressed data decoded again, so that the preview shows what is stored; the
        // decoder scales down as it reads, which a large crop needs.
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "JPEG");
        // Decoded straight to the preview size, then drawn into the same rectangle.
        reader.setScaledSize(PreviewSize);
        // A large crop is decoded with the fast transform and scaled inside the decoder; the
        // preview box is small enough not to show the difference.
        if (m_editor.CropRect().width() > 4 * PreviewSize.width())
            reader.setQuality(49);
        const QImage decoded = reader.read();
        if (!decoded.isNull()) {
            QPainter painter(&m_preview);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(QPoint(), PreviewSize), decoded);
        }
    }
    m_previewBox->setPixmap(QPixmap::fromImage(m_preview));
}

void TfmImageEditor::LoadFromField(const QVariant &value)
{
    try {
        m_editor.LoadFromField(value);
    } catch (const LxError &error) {
        // A field that cannot be read leaves an empty editor and an error message, but the dialog
        // still opens for a new picture.
        m_editor.Clear();
        ApplyZoom();
        ShowError(error.message());
        return;
    }
    ApplyZoom();
}

void TfmImageEditor::fitAndApply()
{
    m_editor.Fit();
    ApplyZoom();
}

void TfmImageEditor::loadFromFile()
{
    const QString name = ChooseFileToLoad();
    // An empty name means the file dialog was cancelled and nothing changes.
    if (name.isEmpty())
        return;
    m_editor.LoadFromFile(name);
    // A new picture starts with the frame at its top-left corner.
    m_image->SetSelPos(QPoint(0, 0));
    ApplyZoom();
}

void TfmImageEditor::saveToFile()
{
    const QString name = ChooseFileToSave();
    if (!name.isEmpty())
        m_editor.SaveToFile(name);
}

void TfmImageEditor::clear()
{
    m_editor.Clear();
    ApplyZoom();
}

void TfmImageEditor::acquire()
{
    // The current picture is passed in and replaced only when Acquire reports success; a cancelled
    // scan changes nothing.
    QImage scanned = m_editor.Picture();
    if (m_twain->Acquire(scanned, this)) {
        // The frame and the zoom stay for the next scan of the same photo; a first picture is
        // fitted, or the user would see a corner of it at 100 per cent.
        const bool first = m_editor.Empty();
        m_editor.SetPicture(scanned);
        if (first)
            m_editor.Fit();
        ApplyZoom();
    }
}

void TfmImageEditor::selectSource()
{
    m_twain->SelectDataSource(this);
}

void TfmImageEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Static, so the colour-depth warning comes at most once per run, however many editors are
    // opened.
    static bool warned = false;
    if (!warned) {
        warned = true;
        const QScreen *screen = this->screen();
        // Below 16 bits per pixel, the photo's colours may be shown wrong.
        if (screen && screen->depth() < 16)
            MsgInformationAnywhere(LxTr("Внимание! Количество цветов в системе меньше "
                                        "рекомендуемого. Возможны искажения цветов фотографии."));
    }
}

void TfmImageEditor::loadSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        // Geometry is stored as Base64 text; an empty value keeps the default size from
        // buildUserInterface.
        const QByteArray geometry = QByteArray::fromBase64(
                settings.ReadString(SettingsSection, QStringLiteral("Geometry"), {}).toLatin1());
        if (!geometry.isEmpty())
            restoreGeometry(geometry);
        // Quality defaults to 50 and goes in through the bar, so m_editor and the preview follow
        // it.
        m_qualityBar->setValue(
                settings.ReadInteger(SettingsSection, QStringLiteral("Quality"), 50));
    } catch (const LxError &error) {
        // Unreadable settings are only logged; the dialog opens with its defaults.
        Log(error.message(), elError);
    }
}

void TfmImageEditor::saveSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        settings.WriteString(SettingsSection,
                             QStringLiteral("Geometry"),
                             QString::fromLatin1(saveGeometry().toBase64()));
        // The editor's quality is saved, which the bar's handler keeps equal to the bar.
        settings.WriteInteger(SettingsSection, QStringLiteral("Quality"), m_editor.Quality());
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}

QString TfmImageEditor::SizePanel() const
{
    return m_sizePanel->text();
}

QString TfmImageEditor::ResolutionPanel() const
{
    return m_resolutionPanel->text();
}

bool TfmImageEditor::EditPhoto(TDossier &card, QWidget *parent)
{
    // Checked here too, whatever enabled the way to the editor: the photo is written into the
    // card, which must be editable (the edit right, one student).
    if (!card.CanEditPhoto())
        throw LxError(LxTr("Фотографию этого студента нельзя изменить"));
    // The editor lives only for this call and saves its settings when it goes out of scope.
    TfmImageEditor editor(parent);
    editor.LoadFromField(card.Value(QStringLiteral("PHOTO")));
    if (editor.exec() != QDialog::Accepted)
        return false;
    // The card's PHOTO changes only after Save and close; a cancelled editor leaves the field as
    // it was and returns false.
    card.SetValue(QStringLiteral("PHOTO"), editor.Editor().Result());
    return true;
}
