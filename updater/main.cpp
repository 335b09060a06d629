/*
 * Starts the updater: it keeps the arguments, overwrites with 'x' any password that follows -P in
 * argv, then runs TUpdater with the widget UI and the folder of this executable.
 */
#include "updater.h"
#include "updatertr.h"
#include "widgetupdaterui.h"

#include <QApplication>
#include <QFileInfo>

#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Taken before the masking below, so TUpdater still gets the real password.
    const QStringList arguments = QApplication::arguments();
    // A password given with -P should not stay in the process list.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstricmp(argv[i], "-P") == 0)
            std::memset(argv[i + 1], 'x', std::strlen(argv[i + 1]));
    }
    QApplication::setApplicationDisplayName(UpdTr("Обновление"));
    TWidgetUpdaterUi ui;
    TUpdater updater(ui, QFileInfo(QApplication::applicationFilePath()).path(), arguments);
    return updater.Run();
}
