/*
 * Checks how the configuration and data folders of a run are chosen, made and reported when they
 * can't be. The choice is tested on hand-filled THomePlaces values, so chooseHomeDirs can be given
 * paths that need not exist on the machine. The last test takes its places from the real process
 * through homePlacesOfThisRun, with the XDG variables pointed into a temporary folder, and lets
 * makeHomeDirs create folders there. An empty string from makeHomeDirs means success, any other
 * text is the error.
 */
#include "exchange/home_dirs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sets an environment variable for one test and restores it after.
class TScopedEnv {
public:
    // The old state is read in the initializer list, before the body overwrites the variable.
    TScopedEnv(const char* name, const QString& value)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~TScopedEnv()
    {
        // An unset variable and one set to an empty value both give an empty old_, so wasSet_
        // decides whether to put it back or remove it.
        if (wasSet_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    bool wasSet_;
    QByteArray old_;
};

TEST(HomeDirs, ChoiceByPlace)
{
    const QString cfg = QStringLiteral("/home/ann/.config/LargonLinux");
    const QString data = QStringLiteral("/home/ann/.local/share/LargonLinux");
    struct Case {
        const char* what;
        const char* home;
        const char* programDir;
        bool writable;
        QString config, data;
    };
    // "/usrlocal/bin" begins with the letters "/usr" but lies outside that folder, so a bare
    // prefix comparison would fail its row. "work/../site" is joined to /home/ann and cleaned to
    // /home/ann/site.
    const Case cases[] = {
        // A copy run from its build tree (or a folder it may write) keeps everything beside itself.
        {"build tree", "", "/home/ann/largon/build/src", true, "/home/ann/largon/build/src",
            "/home/ann/largon/build/src"},
        {"build tree, unclean path", "", "/home/ann/largon/build/src/../src/", true, "/home/ann/largon/build/src",
            "/home/ann/largon/build/src"},
        {"writable folder outside /usr", "", "/usrlocal/bin", true, "/usrlocal/bin", "/usrlocal/bin"},
        // A folder the run may not write: the user's folders.
        {"read-only folder", "", "/media/stick/largon", false, cfg, data},
        // Installed copies never write next to themselves, even as root.
        {"installed", "", "/usr/bin", false, cfg, data},
        {"installed, run by root", "", "/usr/bin", true, cfg, data},
        {"installed locally", "", "/usr/local/bin", true, cfg, data},
        // "--home" wins over every place; a relative one is taken from the current folder.
        {"--home over build tree", "/srv/largon", "/home/ann/largon/build/src", true, "/srv/largon", "/srv/largon"},
        {"--home over installed", "/srv/largon/", "/usr/bin", false, "/srv/largon", "/srv/largon"},
        {"--home relative", "work/../site", "/usr/bin", false, "/home/ann/site", "/home/ann/site"},
    };
    for (const Case& c : cases) {
        THomePlaces p;
        p.homeOption = QString::fromUtf8(c.home);
        p.currentDir = QStringLiteral("/home/ann");
        p.programDir = QString::fromUtf8(c.programDir);
        p.programDirWritable = c.writable;
        p.userConfigBase = QStringLiteral("/home/ann/.config");
        // This base ends in a slash and the configuration base does not; the expected paths have a
        // single separator in both cases.
        p.userDataBase = QStringLiteral("/home/ann/.local/share/");
        // The parentheses keep the comma inside the braces from splitting the macro's arguments.
        EXPECT_EQ(chooseHomeDirs(p), (THomeDirs{c.config, c.data})) << c.what;
    }
}

TEST(HomeDirs, UnknownUserFoldersAreRefusedNotRooted)
{
    THomePlaces p;
    // Both user bases stay empty here; simply appending a folder name to them would give a path at
    // the file system root.
    p.programDir = QStringLiteral("/usr/bin");
    const THomeDirs dirs = chooseHomeDirs(p);
    EXPECT_TRUE(dirs.config.isEmpty());
    EXPECT_TRUE(dirs.data.isEmpty());
    EXPECT_FALSE(makeHomeDirs(dirs).isEmpty());
}

TEST(HomeDirs, ThisRunFollowsXdgFolders)
{
    // Declared before the variables' guards, so it is destroyed last: the environment is restored
    // before the folder is removed.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const TScopedEnv config("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("cfg")));
    const TScopedEnv data("XDG_DATA_HOME", tmp.filePath(QStringLiteral("share")));

    const THomePlaces p = homePlacesOfThisRun(QString());
    EXPECT_EQ(p.programDir, QCoreApplication::applicationDirPath());
    EXPECT_EQ(p.userConfigBase, tmp.filePath(QStringLiteral("cfg")));
    EXPECT_EQ(p.userDataBase, tmp.filePath(QStringLiteral("share")));

    // With its own program folder the test could be taken for a copy run from a build tree;
    // /usr/bin forces the user's folders.
    THomePlaces installed = p;
    installed.programDir = QStringLiteral("/usr/bin");
    const THomeDirs dirs = chooseHomeDirs(installed);
    EXPECT_EQ(makeHomeDirs(dirs), QString());
    EXPECT_TRUE(QFileInfo(tmp.filePath(QStringLiteral("cfg/LargonLinux"))).isDir());
    EXPECT_TRUE(QFileInfo(tmp.filePath(QStringLiteral("share/LargonLinux"))).isDir());

    // A folder that cannot be made (a file is in the way) is named.
    QFile blocker(tmp.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The data folder already exists from the call above, so only the configuration path, which
    // runs through a regular file, can fail.
    const QString error = makeHomeDirs({tmp.filePath(QStringLiteral("file/cfg")), dirs.data});
    EXPECT_TRUE(error.contains(tmp.filePath(QStringLiteral("file/cfg")))) << error.toStdString();
}

} // namespace
