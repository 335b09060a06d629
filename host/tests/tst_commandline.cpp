/*
 * Table-driven tests of TCommandLine: the valued options -reg, -U and -P and which one wins,
 * switches with a dash or slash, the help request, argc/argv handling, credentials inherited
 * through an environment variable, and the password hidden in argv. VelmInit is then checked for
 * the registry key, the log thresholds, the locale's date format and the help file.
 */
#include "commandline.h"

#include <gtest/gtest.h>

namespace {

struct CommandLineCase
{
    const char *name;
    QStringList arguments;
    // A null key means "-reg" is absent; an empty but non-null one would count as given.
    QString regKey; // null: no "-reg"
    QString user;
    QString password;
};

TEST(CommandLine, KeyUserAndPasswordFollowTheirMatchingRules)
{
    // The cases show that the first -reg wins and its name is case-sensitive, while -U and -P
    // ignore case and the later one wins; an option left without a value is ignored and keeps the
    // earlier value, and the defaults are SYSDBA with an empty password.
    const CommandLineCase cases[] = {
            {"nothing given", {}, {}, "SYSDBA", ""},
            {"key", {"-reg", "Software\\Test"}, "Software\\Test", "SYSDBA", ""},
            {"first key wins", {"-reg", "A", "-reg", "B"}, "A", "SYSDBA", ""},
            {"key is case-sensitive", {"-REG", "A"}, {}, "SYSDBA", ""},
            {"key without value", {"-U", "IVANOV", "-reg"}, {}, "IVANOV", ""},
            {"user and password", {"-U", "IVANOV", "-P", "secret"}, {}, "IVANOV", "secret"},
            {"lower-case options", {"-u", "petrov", "-p", "pw"}, {}, "petrov", "pw"},
            {"later user wins", {"-U", "A", "-U", "B"}, {}, "B", ""},
            {"user as last argument", {"-U"}, {}, "SYSDBA", ""},
            {"later bare user ignored", {"-U", "A", "-U"}, {}, "A", ""},
            {"password as last argument", {"-P", "x", "-P"}, {}, "SYSDBA", "x"},
            {"values keep their case and blanks", {"-P", "Pass Word"}, {}, "SYSDBA", "Pass Word"},
    };
    for (const CommandLineCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TCommandLine line(c.arguments);
        EXPECT_EQ(line.HasRegKey(), !c.regKey.isNull());
        EXPECT_EQ(line.RegKey(), c.regKey.isNull() ? QString() : c.regKey);
        EXPECT_EQ(line.User(), c.user);
        EXPECT_EQ(line.Password(), c.password);
    }
}

struct SwitchCase
{
    QStringList arguments;
    bool debug;
    bool upd;
    bool noSplash;
};

TEST(CommandLine, SwitchesTakeADashOrSlashAndIgnoreCase)
{
    // Each switch is one whole argument with a single dash or slash before it, in any case.
    const SwitchCase cases[] = {
            {{}, false, false, false},
            {{"-Debug"}, true, false, false},
            {{"/debug", "-upd"}, true, true, false},
            {{"/NOSPLASH"}, false, false, true},
            // The bare word, another prefix or extra characters are not the switch.
            {{"Debug", "--upd", "-nosplash2", "\\nosplash"}, false, false, false},
    };
    for (const SwitchCase &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const TCommandLine line(c.arguments);
        EXPECT_EQ(line.Debug(), c.debug);
        EXPECT_EQ(line.Upd(), c.upd);
        EXPECT_EQ(line.NoSplash(), c.noSplash);
    }
}

TEST(CommandLine, HelpIsAskedForByItsOwnArgumentOnly)
{
    // An argument taken as the value of -U, -P or -reg is never a help request; "--HELP" counts
    // because case is ignored, while "-help" with a single dash does not.
    const struct
    {
        QStringList arguments;
        bool help;
    } cases[] = {
            {{"--help"}, true},
            {{"-nosplash", "-h"}, true},
            {{"/?"}, true},
            {{"-?"}, true},
            {{"--HELP"}, true},
            {{}, false},
            {{"-U", "-h"}, false}, // a user named -h
            {{"-P", "/?"}, false}, // a password
            {{"-reg", "--help"}, false},
            {{"-help"}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCommandLine(c.arguments).HelpRequested(), c.help)
                << c.arguments.join(' ').toStdString();
}

TEST(CommandLine, ProgramArgumentsSkipTheProgramName)
{
    // Writable arrays, because the argc/argv constructor may overwrite entries in place, as the
    // last test shows.
    char program[] = "velmor";
    char option[] = "-U";
    char user[] = "SIDOROV";
    char *argv[] = {program, option, user, nullptr};
    // An argc of 3 includes the program name, which Arguments() leaves out.
    const TCommandLine line(3, argv);
    EXPECT_EQ(line.Arguments(), QStringList({"-U", "SIDOROV"}));
    EXPECT_EQ(line.User(), "SIDOROV");
}

// A program of the system hands the credentials to the next one in the environment; -U and -P
// still work for scripts and win over them.
TEST(CommandLine, InheritedCredentialsComeFromTheEnvironmentOnce)
{
    // The variable holds the user, a line feed, then the password; only the first line feed
    // separates them, so later ones stay in the password.
    struct Case
    {
        const char *name;
        QByteArray variable;
        QStringList arguments;
        QString user;
        QString password;
    };
    const Case cases[] = {
            {"inherited", "IVANOV\nsecret word", {}, "IVANOV", "secret word"},
            {"password with a line feed", "IVANOV\na\nb", {}, "IVANOV", "a\nb"},
            {"empty password", "IVANOV\n", {}, "IVANOV", ""},
            {"command line wins", "IVANOV\nx", {"-U", "PETROV", "-P", "y"}, "PETROV", "y"},
            {"a given user takes no inherited password",
             "IVANOV\nx",
             {"-u", "PETROV"},
             "PETROV",
             ""},
            {"no line feed", "IVANOV", {}, "SYSDBA", ""},
            {"no user", "\nx", {}, "SYSDBA", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The variable is set again for each case, because every read removes it.
        qputenv(CredentialsVariable, c.variable);
        TCommandLine line(c.arguments);
        line.TakeInheritedCredentials();
        // Removed so that programs started later do not inherit it.
        EXPECT_FALSE(qEnvironmentVariableIsSet(CredentialsVariable)) << "programs started later";
        EXPECT_EQ(line.User(), c.user);
        EXPECT_EQ(line.Password(), c.password);
        // A second read, with the variable gone, keeps the values from the first.
        line.TakeInheritedCredentials();
        EXPECT_EQ(line.Password(), c.password) << "a second read changes nothing";
    }
    QString user;
    QString password;
    // A round trip with non-ASCII text and a line feed inside the password.
    ASSERT_TRUE(ParseCredentialsText(CredentialsText("ЛОГИН", "пароль\n2"), user, password));
    EXPECT_EQ(user, "ЛОГИН");
    EXPECT_EQ(password, "пароль\n2");
}

TEST(CommandLine, TheProcessCommandLineTakesTheCredentialsAndHidesThePassword)
{
    char program[] = "velmor";
    char userOption[] = "-U";
    char user[] = "SIDOROV";
    char passwordOption[] = "-p";
    char password[] = "secret";
    char *argv[] = {program, userOption, user, passwordOption, password, nullptr};
    // The variable is set but the command line's values win; it is still reported as inherited and
    // removed.
    qputenv(CredentialsVariable, "IVANOV\nother");
    const TCommandLine line(5, argv);
    EXPECT_EQ(line.User(), "SIDOROV");
    EXPECT_EQ(line.Password(), "secret");
    EXPECT_TRUE(line.HasInheritedCredentials());
    EXPECT_FALSE(qEnvironmentVariableIsSet(CredentialsVariable));
    // What ps and /proc/<pid>/cmdline show from now on.
    EXPECT_STREQ(argv[4], "******");
    EXPECT_STREQ(argv[2], "SIDOROV");
}

} // namespace

#include "velminit.h"

#include <lxlib/lxlog.h>
#include <lxlib/registry.h>

#include <QDate>
#include <QLocale>

namespace {

TEST(VelmInit, AppliesTheKeyLogThresholdsAndDateFormat)
{
    // The plug-ins key is the given key plus "\Plugins"; "-Debug" raises the debug level to 4 and
    // the warning level to 1, against 1 and 0 without it.
    VelmInit(TCommandLine(QStringList{"-reg", "Software\\Test", "-Debug"}));
    EXPECT_EQ(rgVelmKey(), "Software\\Test");
    EXPECT_EQ(rgPluginsKey(), "Software\\Test\\Plugins");
    EXPECT_EQ(DebugLevel, 4);
    EXPECT_EQ(Warninglevel, 1);
    // The short date format pads day and month to two digits, separated by dots, with a four-digit
    // year.
    EXPECT_EQ(QLocale().toString(QDate(2007, 3, 9), QLocale::ShortFormat), "09.03.2007");
    EXPECT_TRUE(HelpFileName().endsWith("/velmor.qhc"));

    // The key is cleared first, so the default checked below comes from VelmInit and not from the
    // key set above.
    SetVelmKey(QString());
    VelmInit(TCommandLine(QStringList{}));
    EXPECT_EQ(rgVelmKey(), DefaultVelmKey);
    EXPECT_EQ(DebugLevel, 1);
    EXPECT_EQ(Warninglevel, 0);
}

} // namespace
