#pragma once

#include "basefield.h"

#include <QPixmap>

// The student's photograph (the column named like the field), shown read-only, shrunk to fit
// 112 by 140 (fitted to the font's scale) and right-aligned in the cell. The photo editor
// changes it. Data that are no picture leave the cell empty with the reason in it.
class TInplImageField : public TBaseField
{
    Q_OBJECT

public:
    TInplImageField(TDossier &card, const TLxField &field, QWidget *tree);

    QString Column() const override;
    // Always read-only: the photo editor changes the picture.
    void SetReadOnly(bool readOnly) override;
    bool ShowsControl() const override { return false; }
    // The picture's box at the current font.
    static QSize PictureSize();
    const QPixmap &Picture() const { return m_picture; }
    // Why the value could not be shown; empty when it could.
    QString Message() const { return m_message; }

    void LoadValue() override;
    void SetBounds(const QRect &cell) override;
    void Paint(QPainter &painter, const QRect &cell) const override;

private:
    QPixmap m_picture;
    QString m_message;
};
