/*
 * Draws a portrait of a student: a studio backdrop gradient, a silhouette with clothes (and hair
 * when female), and the initials when a GUI application exists. It returns the portrait as JPEG
 * bytes. The backdrop, clothes and a small sideways shift are all taken from one hash of the key,
 * so the same key always gives the same picture.
 */
#include "demophoto.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

namespace {

// Muted backdrops of a photographer's studio.
const QRgb backgrounds[] = {0x7FA7C9,
                            0x9DB8A0,
                            0xC9B08F,
                            0xA99BC4,
                            0x8FB9C0,
                            0xC49A9A,
                            0xB5B5B5,
                            0x93A6B8,
                            0xB8C48F,
                            0xC4A88F};
const QRgb clothes[] = {0x2F3B4C, 0x4A3B3B, 0x35473A, 0x3E3E46, 0x5A4632, 0x283845};

quint64 mix(quint64 x)
{
    // splitmix64: a key's colours without touching the generator's random sequence.
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

} // namespace

QByteArray DemoPhoto::make(const QString &initials, bool female, quint64 key)
{
    // Separate bit ranges of the one hash choose the backdrop, the clothes and the offset.
    const quint64 h = mix(key);
    QImage image(Width, Height, QImage::Format_RGB32);
    // The gradient runs from 15% lighter at the top to 15% darker at the bottom of the chosen
    // colour.
    const QColor back = QColor::fromRgb(backgrounds[h % std::size(backgrounds)]);
    QLinearGradient backdrop(0, 0, 0, Height);
    backdrop.setColorAt(0, back.lighter(115));
    backdrop.setColorAt(1, back.darker(115));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), backdrop);

    const QColor figure = back.darker(170);
    const QColor cloth = QColor::fromRgb(clothes[(h >> 8) % std::size(clothes)]);
    // Shifts the figure between 4 pixels left and 4 pixels right of the centre.
    const int cx = Width / 2 + int((h >> 16) % 9) - 4;
    p.setPen(Qt::NoPen);
    if (female) { // hair falling to the shoulders behind the head
        p.setBrush(figure.darker(130));
        // The hair is drawn before the body, neck and head, so they cover it and it shows only
        // around them.
        p.drawRoundedRect(QRectF(cx - 36, 30, 72, 92), 34, 30);
    }
    // Shoulders and body.
    QPainterPath body;
    body.moveTo(cx - 62, Height);
    body.cubicTo(cx - 60, 122, cx - 40, 112, cx, 112);
    body.cubicTo(cx + 40, 112, cx + 60, 122, cx + 62, Height);
    body.closeSubpath();
    p.setBrush(cloth);
    p.drawPath(body);
    // Neck and head.
    p.setBrush(figure);
    p.drawRect(QRectF(cx - 11, 92, 22, 24));
    p.drawEllipse(QRectF(cx - 28, 36, 56, 68));

    // Fonts need the GUI application; without one the picture goes without the initials.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(26);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(255, 255, 255, 225));
        // The initials are centred in a band from y 128 to 168, across the clothes below the neck.
        p.drawText(QRect(0, 128, Width, 40), Qt::AlignCenter, initials);
    }
    p.end();

    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    // Encoded as JPEG at quality 80.
    writer.setQuality(80);
    writer.write(image);
    return data;
}
