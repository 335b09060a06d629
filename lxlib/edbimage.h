#pragma once

#include "lxlib_global.h"
#include "uedbr.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class TBlobFieldLink;

// The picture of a blob field (see uedbr.h for the formats). The field is reached through a
// TBlobFieldLink; its owner calls RecordChanged when the record moves and UpdateRecord before
// the record is written. A picture changed here (paste, cut, LoadFromFile) is written back in its
// own format: a JPEG stays JPEG, a bitmap stays a bitmap. Data that are not a picture leave the
// control empty with the reason shown in it (and in LoadMessage).
class LXLIB_EXPORT TEDBImage : public QWidget
{
    Q_OBJECT

public:
    explicit TEDBImage(QWidget *parent = nullptr);

    TBlobFieldLink *DataLink() const { return m_link; }
    void SetDataLink(TBlobFieldLink *link);

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool AutoDisplay() const { return m_autoDisplay; }
    void SetAutoDisplay(bool autoDisplay);
    bool BorderStyle() const { return m_border; }
    void SetBorderStyle(bool single);
    bool Center() const { return m_center; }
    void SetCenter(bool center);
    bool ShrinkToFit() const { return m_shrinkToFit; }
    void SetShrinkToFit(bool shrink);
    bool ZoomToFit() const { return m_zoomToFit; }
    void SetZoomToFit(bool zoom);
    TLoadCustomImageEvent OnLoadCustomImage;

    const QImage &Picture() const { return m_picture; }
    TPictureFormat PictureFormat() const { return m_format; }
    bool Loaded() const { return m_loaded; }
    // Why the field's data could not be shown; empty when they could.
    QString LoadMessage() const { return m_message; }
    // The picture was changed here and is not yet written into the field.
    bool Modified() const { return m_modified; }

    // Loads the field's picture (a double click does it when AutoDisplay is off).
    void LoadPicture();
    // The record changed: the picture is dropped and, with AutoDisplay, loaded again.
    void RecordChanged();
    // Writes a changed picture into the field in its own format; clears the field when it
    // cannot be encoded.
    void UpdateRecord();

    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Puts the file's bytes into the field. LxError naming the file when it cannot be read or
    // is not a picture; the field is then unchanged.
    void LoadFromFile(const QString &fileName);
    // Writes the field's bytes to the file when a picture is loaded.
    void SaveToFile(const QString &fileName) const;

    // Draws a picture as the control would (also for painting copies such as grid cells).
    static void PaintPicture(QPainter &painter,
                             const QRect &area,
                             const QImage &picture,
                             bool center,
                             bool shrinkToFit,
                             bool zoomToFit);

signals:
    // The field's data could not be shown; the message says why.
    void LoadFailed(const QString &message);
    void PictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool canEdit() const;
    void setPicture(const QImage &picture, TPictureFormat format);

    TBlobFieldLink *m_link = nullptr;
    bool m_readOnly = false;
    bool m_autoDisplay = true;
    bool m_border = true;
    bool m_center = true;
    bool m_shrinkToFit = false;
    bool m_zoomToFit = false;
    QImage m_picture;
    TPictureFormat m_format = TPictureFormat::None;
    bool m_loaded = false;
    bool m_modified = false;
    QString m_message;
};
