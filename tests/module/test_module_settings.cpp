// The module's settings file is trusted with passwords only when nobody else could have written
// or read it.
#include "module/ModuleSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using zavra::compras::ModuleSettings;

namespace {

// Each test gets its own config home in a temporary directory, holding a settings file with a role
// password that only its owner may read and write. Each test then loosens the file's mode, its
// folder's mode or its owner, and checks that load() stops returning that password.
class ModuleSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        // The caller's values are kept so TearDown can put them back, because the environment is
        // process-wide and would otherwise leak into later tests.
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_oldRole = qgetenv("ZAVRA_ROLE_PASSWORD");
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        // With the variable unset, any password load() returns can only have come from the file.
        qunsetenv("ZAVRA_ROLE_PASSWORD");
        // The folder has to exist before filePath(), which lies inside it, can be opened for
        // writing.
        QDir(m_home.path()).mkpath(QStringLiteral("zavra"));
        QFile f(ModuleSettings::filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ZAVRA_ROLE_PASSWORD=SEONI7NU0OLIMIAU\n");
        f.close();
        // The mode is set after writing, so every test starts from owner-only read and write, the
        // one case ReadWhenPrivateToItsOwner expects to be read.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        // A null saved value means the variable was absent, so it is removed rather than set to an
        // empty string.
        if (m_oldRole.isNull())
            qunsetenv("ZAVRA_ROLE_PASSWORD");
        else
            qputenv("ZAVRA_ROLE_PASSWORD", m_oldRole);
    }
    QString folder() const { return m_home.filePath(QStringLiteral("zavra")); }

    QTemporaryDir m_home;
    QByteArray m_oldConfig, m_oldRole;
};

TEST_F(ModuleSettingsFile, ReadWhenPrivateToItsOwner) {
    EXPECT_EQ(ModuleSettings::load().rolePassword, QStringLiteral("SEONI7NU0OLIMIAU"));
}

TEST_F(ModuleSettingsFile, IgnoredWhenOthersMayReadIt) {
    // Read access for others alone is enough for load() to drop the password, even though nobody
    // else may write the file.
    QFile::setPermissions(ModuleSettings::filePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_EQ(ModuleSettings::load().rolePassword, QString());
}

TEST_F(ModuleSettingsFile, IgnoredInAFolderWritableByAll) {
    // The file itself stays owner-only, so only the folder, which anyone may now write into, rules
    // the password out.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                        QFile::WriteOther | QFile::ExeOther);
    EXPECT_EQ(ModuleSettings::load().rolePassword, QString());
}

TEST_F(ModuleSettingsFile, IgnoredWhenAnotherUserOwnsIt) {
    // Only root may give a file to a different user, so other runs skip this case.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the file to another user";
    // Only the owning uid and gid change here, and the mode stays owner-only, so ownership alone
    // must reject the file.
    ASSERT_EQ(::chown(QFile::encodeName(ModuleSettings::filePath()).constData(), 65534, 65534), 0);
    EXPECT_EQ(ModuleSettings::load().rolePassword, QString());
}

} // namespace
