#include <velmfb/database.h>
#include <velmfb/error.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// "--hold-database <path>": a second process for the tests of shared access. It connects,
// prints "attached" (or the error), and holds the connection until its input ends.
int holdDatabase(const char *path)
{
    try {
        fb::Database db;
        fb::ConnectParams params;
        params.databaseName = QString::fromLocal8Bit(path);
        params.userName = QStringLiteral("SYSDBA");
        db.connect(params);
        std::printf("attached\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        db.disconnect();
        return 0;
    } catch (const fb::Error &e) {
        std::printf("%s\n", e.message().toUtf8().constData());
        return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--hold-database") == 0)
        return holdDatabase(argv[2]);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
