// `cmake --install` of this build as an ordinary user, into a prefix of that user's own.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <pwd.h>

namespace {

const QString buildFolder = QStringLiteral(KORVALT_BUILD_DIR);

// Runs the program as the account, with no group of root's and a home of `home`.
QProcess *runAs(const passwd &account, const QString &home, const QString &program, const QStringList &arguments)
{
    auto *process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral("setpriv"),
        QStringList {QStringLiteral("--reuid=%1").arg(account.pw_uid), QStringLiteral("--regid=%1").arg(account.pw_gid),
            QStringLiteral("--clear-groups"), program}
            + arguments);
    process->waitForFinished(120000);
    return process;
}

// `cmake --install` rewrites its list of installed files in the build folder, where the account
// may not write; it is handed that one file for the run.
class LentManifest {
public:
    explicit LentManifest(uid_t borrower)
    {
        QFile file(m_path);
        if (!file.exists()) {
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        struct stat status { };
        EXPECT_EQ(stat(QFile::encodeName(m_path).constData(), &status), 0);
        m_owner = status.st_uid;
        EXPECT_EQ(chown(QFile::encodeName(m_path).constData(), borrower, static_cast<gid_t>(-1)), 0);
    }
    ~LentManifest() { chown(QFile::encodeName(m_path).constData(), m_owner, static_cast<gid_t>(-1)); }
    LentManifest(const LentManifest &) = delete;
    LentManifest &operator=(const LentManifest &) = delete;

private:
    QString m_path = buildFolder + QStringLiteral("/install_manifest.txt");
    uid_t m_owner = 0;
};

TEST(InstallTest, AnOrdinaryUsersInstallIntoItsOwnPrefixSkipsOnlyThePamServiceWithOneLine)
{
    const QString user = qEnvironmentVariable("KORVALT_PAM_TEST_USER");
    const passwd *found = user.isEmpty() ? nullptr : getpwnam(user.toLocal8Bit().constData());
    if (geteuid() != 0 || !found) {
        GTEST_SKIP() << "the install runs as an account that is not root, which only root can switch to: run "
                        "scripts/test as root, which makes one and sets KORVALT_PAM_TEST_USER";
    }
    const passwd account = *found;
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    ASSERT_EQ(chown(QFile::encodeName(prefix.path()).constData(), account.pw_uid, account.pw_gid), 0);
    const std::unique_ptr<QProcess> readable(runAs(account, prefix.path(), QStringLiteral("test"),
        {QStringLiteral("-r"), buildFolder + QStringLiteral("/cmake_install.cmake")}));
    if (readable->exitCode() != 0)
        GTEST_SKIP() << "the account " << qPrintable(user) << " cannot read the build folder";

    const LentManifest manifest(account.pw_uid);
    const std::unique_ptr<QProcess> install(runAs(account, prefix.path(), QStringLiteral(KORVALT_CMAKE),
        {QStringLiteral("--install"), buildFolder, QStringLiteral("--prefix"), prefix.path()}));
    const QString output = QString::fromLocal8Bit(install->readAll());
    ASSERT_EQ(install->exitStatus(), QProcess::NormalExit) << qPrintable(output);
    EXPECT_EQ(install->exitCode(), 0) << qPrintable(output);

    const QDir installed(prefix.path());
    for (const QString &path :
        {QStringLiteral("bin/korvalt"), QStringLiteral("share/applications/" KORVALT_APP_ID ".desktop"),
            QStringLiteral("share/icons/hicolor/scalable/apps/" KORVALT_APP_ID ".svg")})
        EXPECT_TRUE(QFileInfo(installed.filePath(path)).isFile()) << qPrintable(path) << "\n" << qPrintable(output);
    EXPECT_TRUE(QFileInfo(installed.filePath(QStringLiteral("bin/korvalt"))).isExecutable());

    const QStringList aboutPam
        = output.split(u'\n').filter(QStringLiteral(KORVALT_PAM_CONFIG_DIR "/korvalt"), Qt::CaseSensitive);
    ASSERT_EQ(aboutPam.size(), 1) << qPrintable(output);
    EXPECT_TRUE(aboutPam[0].contains(QStringLiteral("Skipping"))) << qPrintable(output);
}

} // namespace
