#pragma once

#include <QElapsedTimer>
#include <QString>

#include <optional>

// Colours of the console as scripts pass them (TColor: 0x00BBGGRR; negative: a system colour
// by its index in the low byte, as the engine's clWindowText and clWindow are).
namespace ReplColor {
inline constexpr int WindowText = -0x7FFFFFF8; // clWindowText
inline constexpr int Window = -0x7FFFFFFB;     // clWindow
inline constexpr int Blue = 0xFF0000;          // clBlue
inline constexpr int Red = 0x0000FF;           // clRed
} // namespace ReplColor

// Where a job writes its messages: the wizards' rich text, velmrepl's standard output.
class IReplConsole
{
public:
    virtual ~IReplConsole() = default;
    virtual void Clear() = 0;
    virtual void OutMessage(const QString &text, int color, int size, int background) = 0;
    // Appends " ... 0%".
    virtual void StartProgress() = 0;
    // Replaces the number at the end of the progress line.
    virtual void ShowPercent(int percent) = 0;
    // Lets the window repaint and take input during a long run.
    virtual void ProcessEvents() {}
};

// When the console's progress line changes: at most every 500 ms unless 100% is reached, and
// an unchanged percentage only after a second.
class TReplProgress
{
public:
    explicit TReplProgress(IReplConsole &console)
        : m_console(console)
    {}

    void Start(int maximum);
    void SetPosition(int position)
    {
        SetPositionAt(position, m_clock.isValid() ? m_clock.elapsed() : 0);
    }
    // The rule, with the time given (milliseconds since Start).
    void SetPositionAt(int position, qint64 now);
    // What was last shown (nullopt before any update after Start).
    std::optional<int> Shown() const { return m_shown; }

private:
    IReplConsole &m_console;
    int m_maximum = 100;
    std::optional<int> m_shown;
    qint64 m_lastTime = 0;
    QElapsedTimer m_clock;
};
