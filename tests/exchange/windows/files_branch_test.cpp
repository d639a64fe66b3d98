/*
 * Drives the Files branch of the main window's tree against real files in a temporary home folder:
 * listing, saving, loading, deleting and copying. The fixture creates the files, builds the
 * system, builds the form on it and then installs the branch. A fake prompter answers the
 * questions and collects the messages, so no dialog blocks a test. The tests mostly select a node,
 * trigger a menu action on it, and then compare the tree, the disk or the device image with what
 * is expected.
 */
#include "exchange/system.h"
#include "exchange/windows/files_branch.h"
#include "exchange/windows/main_form.h"
#include "model/archive.h"
#include "model/files_tree.h"
#include "model/format.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Yes/no questions are agreed to unless a test clears yes; the other questions are declined.
// Errors and information are kept in separate lists, so a test can require that no error came.
class FakePrompter : public TPrompter {
public:
    bool askYesNo(const QString&, const QString& text) override
    {
        questions << text;
        return yes;
    }
    bool askOkCancel(const QString&, const QString&) override { return false; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return {}; }
    Password askPassword(const QString& name) override { return {name, std::nullopt}; }
    void error(const QString& text) override { errors << text; }
    void information(const QString& text) override { infos << text; }

    bool yes = true;
    QStringList questions, errors, infos;
};

// The folder is made first because opening a QFile does not create missing folders, which
// sub/inner.zip needs. A failed ASSERT here ends just this helper, and the caller goes on.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QStringList childTexts(const QTreeWidgetItem* node)
{
    QStringList out;
    for (int i = 0; node && i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

class FilesBranch : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        setFormatLocale(QLocale(QLocale::Russian, QLocale::Russia));
        files = GETFILEPATH(home.path());
        // Written before the branch is installed, so its first listing finds them. Context.br and
        // conf.xml are there to be filtered out: the second appears once XML files are switched
        // on, the first in neither listing.
        for (const char* f : {"a.zip", "Params_1.zip", "Context.br", "conf.xml", "sub/inner.zip"})
            writeFile(files + f, "x");
        sys = std::make_unique<TSystem>(home.path());
        // A clock that stands still makes archive names predictable: with the device number below
        // they begin Params_1234_2026_12_13__22_50_00.
        sys->exchange.now = [] { return QDateTime(QDate(2026, 12, 13), QTime(22, 50, 0)); };
        sys->image.SDEVNUM = "1234";
        sys->image.INFO.VENDOR.setText(" ТЕРВАЛИНСКОМЕТ");
        form = std::make_unique<Tmain_form>(*sys, prompter);
        sys->exchange.setView(form.get());
        sys->exchange.setPrompter(&prompter);
        branch = installFilesBranch(*form, *sys, prompter);
    }
    void TearDown() override
    {
        // The exchange must let go of the form before the form is destroyed, and the form goes
        // before the system it was built on.
        sys->exchange.setView(nullptr);
        form.reset();
        sys.reset();
    }

    QTreeWidgetItem* filesNode() const
    {
        // Accepts a node exactly one level below a root, so a deeper folder called Files is not
        // mistaken for the branch. Tests call this again after a refill instead of keeping the old
        // pointer.
        for (QTreeWidgetItem* i : form->TreeView1->findItems("Files", Qt::MatchExactly | Qt::MatchRecursive))
            if (i->parent() && !i->parent()->parent())
                return i;
        return nullptr;
    }
    // Looks at direct children of Files only. When the name is missing it returns null and leaves
    // the selection as it was, so callers assert the result before triggering an action.
    QTreeWidgetItem* select(const QString& name) const
    {
        QTreeWidgetItem* node = filesNode();
        for (int i = 0; node && i < node->childCount(); ++i)
            if (node->child(i)->text(0) == name) {
                form->TreeView1->setCurrentItem(node->child(i));
                return node->child(i);
            }
        return nullptr;
    }
    QAction* menuAction(const char* name) const { return form->pmTree->findChild<QAction*>(QString::fromLatin1(name)); }

    QTemporaryDir home;
    QString files;
    FakePrompter prompter;
    std::unique_ptr<TSystem> sys;
    std::unique_ptr<Tmain_form> form;
    TFilesBranch* branch = nullptr;
};

} // namespace

TEST_F(FilesBranch, ListsFoldersAndArchivesAndOpensFoldersOnDemand)
{
    QTreeWidgetItem* node = filesNode();
    ASSERT_TRUE(node);
    EXPECT_EQ(childTexts(node), QStringList({"sub", "Params_1.zip", "a.zip"}));
    // The tree keeps its start node; refilling selects the branch's last child.
    EXPECT_EQ(form->TreeView1->currentItem()->text(0), QString("ОБЩЕЕ"));
    form->FILLTREEVIEW();
    node = filesNode();
    EXPECT_EQ(form->TreeView1->currentItem(), node->child(2));
    QTreeWidgetItem* sub = node->child(0);
    // An unopened folder holds a single placeholder child; expanding it puts the real contents in
    // its place.
    EXPECT_EQ(childTexts(sub), QStringList{FILES_PLACEHOLDER});
    sub->setExpanded(true);
    EXPECT_EQ(childTexts(sub), QStringList{"inner.zip"});
    form->TreeView1->setCurrentItem(sub->child(0));
    EXPECT_EQ(branch->selectedFile(), files + "sub/inner.zip");
    EXPECT_FALSE(branch->selectionIsTopLevel());

    QAction* xml = menuAction("pmXmlFiles");
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->text(), QString("ZIP файлы"));
    xml->setChecked(true);
    EXPECT_EQ(xml->text(), QString("ZIP + XML файлы"));
    EXPECT_EQ(childTexts(filesNode()), QStringList({"sub", "Params_1.zip", "a.zip", "conf.xml"}));
}

TEST_F(FilesBranch, SavingThroughTheActionAndTheControllerHook)
{
    form->updateActions();
    ASSERT_TRUE(form->action("aFileSaveParam")->isEnabled());
    form->action("aFileSaveParam")->trigger();
    const QString archive = files + "Params_1234_2026_12_13__22_50_00.zip";
    EXPECT_TRUE(QFileInfo(archive).isFile());
    ASSERT_EQ(prompter.infos.size(), 1);
    EXPECT_TRUE(prompter.infos[0].startsWith("Окончена запись файла\nParams_1234_2026_12_13__22_50_00.zip"));
    EXPECT_TRUE(childTexts(filesNode()).contains("Params_1234_2026_12_13__22_50_00.zip"));

    ASSERT_TRUE(sys->exchange.saveParamArchive);
    // The clock has not moved, so the name is already taken and the second archive gets the suffix
    // _2 instead of replacing the first.
    EXPECT_TRUE(sys->exchange.saveParamArchive());
    EXPECT_TRUE(QFileInfo(files + "Params_1234_2026_12_13__22_50_00_2.zip").isFile());
    EXPECT_TRUE(prompter.errors.isEmpty()) << prompter.errors.join('|').toStdString();
}

TEST_F(FilesBranch, LoadingAnArchiveFromTheTreeRestoresTheImage)
{
    sys->image.PARAM_.TRESTART = 42;
    sys->image.ROUTER.COUNT = 300;
    ASSERT_TRUE(branch->aFileSaveParam());
    // Cleared after the save, so the 42 and 300 checked below can come only from the archive.
    sys->image.PARAM_.TRESTART = 0;
    sys->image.ROUTER.COUNT = 0;

    ASSERT_TRUE(select("Params_1234_2026_12_13__22_50_00.zip"));
    menuAction("pmTreeLoadFile")->trigger();
    EXPECT_EQ(sys->image.PARAM_.TRESTART, 42);
    EXPECT_EQ(sys->image.ROUTER.COUNT, 300);
    EXPECT_TRUE(sys->image.FLAG_LOAD_PARAM);
    EXPECT_FALSE(sys->image.FLAG_MOUSE_DROP);
    EXPECT_TRUE(prompter.infos.last().startsWith("Окончена загрузка файла"));
    // Only the archives stay; what was unpacked is gone.
    EXPECT_EQ(QDir(files).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"sub"});
}

TEST_F(FilesBranch, DeletingAsksFirstAndKeepsFullFolders)
{
    prompter.yes = false;
    ASSERT_TRUE(select("a.zip"));
    menuAction("pmDelTreeNode")->trigger();
    EXPECT_TRUE(QFileInfo(files + "a.zip").isFile());

    prompter.yes = true;
    ASSERT_TRUE(select("a.zip"));
    // The Delete key must take the same path as the menu action. sendEvent returns after the event
    // is handled, so the file can be checked at once.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(form->TreeView1, &del);
    EXPECT_FALSE(QFileInfo::exists(files + "a.zip"));
    EXPECT_EQ(childTexts(filesNode()), QStringList({"sub", "Params_1.zip"}));

    ASSERT_TRUE(select("sub"));
    menuAction("pmDelTreeNode")->trigger();
    // The question was answered yes, but sub still holds inner.zip, so the folder stays and an
    // error names it.
    EXPECT_EQ(prompter.errors.last(), "папка " + files + "sub не удалена!");
    EXPECT_TRUE(QFileInfo(files + "sub/inner.zip").isFile());
}

TEST_F(FilesBranch, CopyingProposesABackupName)
{
    QString proposed;
    const QString target = home.filePath("copy_of_a");
    // Stands in for the file dialog: it records the proposed name and returns a path without an
    // extension.
    branch->chooseSaveFile = [&](const QString& title, const QString& proposal, const QString&) {
        EXPECT_EQ(title, TXT_COPY_TITLE);
        proposed = proposal;
        return target;
    };
    ASSERT_TRUE(select("a.zip"));
    menuAction("pmTreeCopyFile")->trigger();
    EXPECT_EQ(proposed, files + "a.zip.bak");
    // No extension typed: the default one is added.
    EXPECT_TRUE(QFileInfo(target + ".bak").isFile());
    EXPECT_EQ(prompter.infos.last(), "Файл a.zip скопирован в " + target + ".bak");
}
