// The main of the bus tests: the program runs itself again inside dbus-run-session, which gives
// it a session bus of its own and ends that bus with it. Without dbus-run-session the tests
// skip (BusTest::Unavailable).
#include <QApplication>
#include <QByteArray>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("VELMOR_TEST_BUS")) {
        const QByteArray runner
                = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).toLocal8Bit();
        const QByteArray self
                = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().toLocal8Bit();
        if (!runner.isEmpty() && !self.isEmpty()) {
            qputenv("VELMOR_TEST_BUS", "1");
            std::vector<char *> arguments{const_cast<char *>(runner.constData()),
                                          const_cast<char *>("--"),
                                          const_cast<char *>(self.constData())};
            for (int i = 1; i < argc; ++i)
                arguments.push_back(argv[i]);
            arguments.push_back(nullptr);
            execv(runner.constData(), arguments.data());
            qunsetenv("VELMOR_TEST_BUS");
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
