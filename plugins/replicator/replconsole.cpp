/*
 * Throttles progress updates so a long run repaints the console seldom, yet still ends on 100%.
 */
#include "replconsole.h"

#include <cmath>

void TReplProgress::Start(int maximum)
{
    m_maximum = maximum;
    m_shown = 0;
    m_lastTime = 0;
    m_clock.start();
    m_console.StartProgress();
}

void TReplProgress::SetPositionAt(int position, qint64 now)
{
    // Example: maximum 250 and position 100 give 100*100/250 = 40; a maximum of 0 or less counts
    // as 100.
    const int percent
            = m_maximum <= 0 ? 100
                             : int(std::clamp<qint64>(qint64(position) * 100 / m_maximum, 0, 100));
    const qint64 since = now - m_lastTime;
    bool show;
    // 100% is shown at once, but only once.
    if (percent == 100)
        show = m_shown != 100;
    else if (since < 500)
        show = false;
    else
        show = percent != m_shown || since >= 1000;
    if (!show)
        return;
    m_shown = percent;
    m_lastTime = now;
    m_console.ShowPercent(percent);
    m_console.ProcessEvents();
}
