/*
 * Shows a fixed-size, frameless, always-on-top window in one of two modes: a start-up splash with
 * a four-step progress bar and a status line, or an About box that closes on a click or once
 * another window becomes active. The free functions share one file-static state holding the splash
 * window, the moment it was shown and its minimum display time. RunSplash creates and shows it,
 * SplashStatus advances it, SplashVisible hides or shows it, and FinishSplash closes it at once or
 * after the rest of the minimum time. Each window deletes itself on close, which turns every
 * QPointer to it null, so the functions called after that do nothing.
 */
#include "fmsplash.h"

#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The single splash's state. The window is held by a QPointer, so a splash that closed and deleted
// itself reads as null instead of dangling.
struct SplashState
{
    QPointer<TfmSplash> window;
    QElapsedTimer shown;
    int minimumMilliseconds = 0;
};

// A function-local static, built on first use and shared by every splash function below.
SplashState &splash()
{
    static SplashState state;
    return state;
}

const QColor kBackground(0xE8, 0xFF, 0xE8);
const QColor kFrame(0x2E, 0x6B, 0x3A);

QLabel *makeLabel(const QString &text, int pointSize, bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace

// Both modes are frameless and stay on top; the splash is a Qt::SplashScreen window, the About box
// a Qt::Popup.
TfmSplash::TfmSplash(Mode mode, QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                      | (mode == Mode::Splash ? Qt::SplashScreen : Qt::Popup))
    , m_mode(mode)
{
    setObjectName(QStringLiteral("fmSplash"));
    // Deleting on close is what clears the QPointer in the shared state and in FinishSplash's
    // timer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(440, 250);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kBackground);
    setPalette(colours);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 18);
    layout->addStretch(1);
    layout->addWidget(makeLabel(LxTr("Велмор"), 28, true, this));
    layout->addWidget(makeLabel(LxTr("Контингент студентов"), 11, false, this));
    layout->addStretch(1);
    m_version = makeLabel(
            FormatText(LxTr("Версия %s"), {GetRegValue(rgVelmKey(), QStringLiteral("Version"))}),
            10,
            false,
            this);
    layout->addWidget(m_version);
    // Only the splash gets a progress bar and a status line; in About mode both stay null, and
    // Step, StatusText and Progress check for that.
    if (mode == Mode::Splash) {
        m_progress = new QProgressBar(this);
        // With the range 1 to 4 and a start at 1, the bar shows a quarter at once, and three Step
        // calls fill it.
        m_progress->setRange(1, 4);
        m_progress->setValue(1);
        m_progress->setTextVisible(false);
        m_progress->setFixedHeight(14);
        m_status = makeLabel(QString(), 9, false, this);
        layout->addSpacing(8);
        layout->addWidget(m_progress);
        layout->addWidget(m_status);
    } else {
        layout->addSpacing(8);
        layout->addWidget(makeLabel(LxTr("Щёлкните, чтобы закрыть"), 8, false, this));
    }
}

void TfmSplash::Step(const QString &text)
{
    if (!m_progress)
        return;
    // Clamped at the maximum: a fifth Step leaves the bar at 4 of 4 and only changes the text.
    m_progress->setValue(std::min(m_progress->value() + 1, m_progress->maximum()));
    m_status->setText(text);
}

QString TfmSplash::StatusText() const
{
    return m_status ? m_status->text() : QString();
}

int TfmSplash::Progress() const
{
    return m_progress ? m_progress->value() : 0;
}

QString TfmSplash::VersionText() const
{
    // The version label is made in both modes, so it is never null here.
    return m_version->text();
}

void TfmSplash::mousePressEvent(QMouseEvent *event)
{
    if (m_mode == Mode::About)
        close();
    else
        QWidget::mousePressEvent(event);
}

void TfmSplash::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The About box closes when it loses activation, that is, when the user turns to another
    // window.
    if (m_mode == Mode::About && event->type() == QEvent::ActivationChange && !isActiveWindow())
        close();
}

void TfmSplash::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(kFrame, 2));
    // The rectangle is inset by one pixel so that the two-pixel pen stays inside the widget.
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
}

void RunSplash(int minimumMilliseconds)
{
    SplashState &state = splash();
    // A second call while a splash is up keeps the first window and its start time.
    if (state.window)
        return;
    state.window = new TfmSplash(TfmSplash::Mode::Splash);
    state.minimumMilliseconds = minimumMilliseconds;
    centreOnScreen(state.window);
    state.window->show();
    // repaint() paints at once instead of queueing an update, so the splash appears before the
    // start-up work goes on.
    state.window->repaint();
    // The minimum display time counts from here.
    state.shown.start();
    Delay(1);
}

void SplashStatus(const QString &text)
{
    TfmSplash *window = splash().window;
    if (!window)
        return;
    window->Step(LxTr(text));
    window->repaint();
    Delay(70);
}

void SplashVisible(bool show)
{
    TfmSplash *window = splash().window;
    if (!window)
        return;
    window->setVisible(show);
    if (show)
        window->repaint();
}

void FinishSplash()
{
    SplashState &state = splash();
    if (!state.window)
        return;
    // Example: a minimum of 2000 ms after 1500 ms shown leaves 500, so a single-shot timer closes
    // the window later; after 2500 ms the result is -500 and it closes now.
    const qint64 remaining = state.minimumMilliseconds - state.shown.elapsed();
    if (remaining <= 0) {
        state.window->close();
    } else {
        // The timer keeps its own QPointer, so a window already closed by other means is not
        // touched.
        QPointer<TfmSplash> window = state.window;
        QTimer::singleShot(int(remaining), [window] {
            if (window)
                window->close();
        });
    }
    // Cleared at once, so RunSplash may start a new splash while the old one waits for its timer.
    state.window = nullptr;
}

TfmSplash *Splash()
{
    return splash().window;
}

TfmSplash *ShowAbout(QWidget *parent)
{
    auto *about = new TfmSplash(TfmSplash::Mode::About, parent);
    about->show();
    // Centred on the parent's frame when there is a parent, otherwise on the primary screen.
    if (parent) {
        QRect frame = about->frameGeometry();
        frame.moveCenter(parent->frameGeometry().center());
        about->move(frame.topLeft());
    } else {
        centreOnScreen(about);
    }
    about->activateWindow();
    return about;
}
