#pragma once

#include <velmlib/velmutils.h>

#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace fb {
class Database;
}

// The database name to connect to: "server:path", or the path alone for a local file (an empty
// server name or "$Personal" in any case).
QString ConnectionString(const QString &serverName, const QString &path);

// The connection setup window: the server and the database path of the installation, a
// connection test with its log, and the storing of both once SYSDBA could connect.
//
// The server list offers "Локальный файл (без сервера)" for the stored server name "$Personal".
// The test closes its connection when it ends, so it can be repeated and a local database
// file is not held while the window stays open. Closing the window with values that differ
// from the stored ones asks whether to test and store them.
class TfmConnectParams : public QWidget
{
    Q_OBJECT

public:
    // Asks the user name and password for a connection; false when the user cancels.
    using LoginPrompt = std::function<bool(QString &user, QString &password)>;
    // Chooses a database file starting from the current path; empty when the user cancels.
    using FileChooser = std::function<QString(const QString &current)>;
    // Asks a question with yes, no and cancel.
    using Question = std::function<MsgButton(const QString &text)>;
    // Makes a new personal database; its file, or empty when the user gave up.
    using DatabaseCreator = std::function<QString()>;

    explicit TfmConnectParams(QWidget *parent = nullptr);
    ~TfmConnectParams() override;

    QComboBox *ServerName() const { return m_serverName; }
    QLineEdit *DBName() const { return m_dbName; }
    QPushButton *ConnectButton() const { return m_connect; }
    // The interface language ("Language" in the registry: ru, ua, en), stored when chosen and
    // in force from the programs' next start.
    QComboBox *Language() const { return m_language; }
    QPushButton *NewDatabaseButton() const { return m_newDatabase; }
    QToolButton *BrowseButton() const { return m_browse; }
    QString LogText() const;
    bool Connected() const;
    // The server name as it is stored: "$Personal" for the local choice, else the text typed.
    QString ServerValue() const;
    // The fields differ from the stored values.
    bool Modified() const;

    // A dialog with the user name (SYSDBA at first) and a masked password by default.
    void SetLoginPrompt(LoginPrompt prompt) { m_prompt = std::move(prompt); }
    // The system's file dialog by default.
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    // MsgConfirmation with cancel by default.
    void SetQuestion(Question question) { m_question = std::move(question); }
    // The dialog "Новая база данных" by default.
    void SetDatabaseCreator(DatabaseCreator creator) { m_creator = std::move(creator); }

public slots:
    // Tests the connection; every failure ends up as a line of the log. True when the values
    // were stored.
    bool TestConnection();
    // Chooses a local database file for the path field.
    void BrowseDatabase();
    // Makes a new personal database and stores it as the connection. True when it was stored.
    bool NewDatabase();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void addLine(const QString &line);
    bool connectAndStore();
    void store();
    bool defaultPrompt(QString &user, QString &password);
    void setServerValue(const QString &value);
    void storeLanguage(int index);

    QComboBox *m_serverName = nullptr;
    QLineEdit *m_dbName = nullptr;
    QToolButton *m_browse = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_newDatabase = nullptr;
    QPlainTextEdit *m_log = nullptr;
    QComboBox *m_language = nullptr;
    fb::Database *m_database = nullptr;
    LoginPrompt m_prompt;
    FileChooser m_chooser;
    Question m_question;
    DatabaseCreator m_creator;
};
