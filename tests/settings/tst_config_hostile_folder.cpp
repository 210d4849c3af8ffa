// SPDX-License-Identifier: GPL-3.0-or-later
// config.ini in a folder other users may write in: what the read and the save
// follow and what they refuse, run by a plain user and by root, with files of
// two real users side by side. A refused operation must leave every file of
// the tree as it was: contents, owners, modes, types and links.
#include "confined_child.h"
#include "settings/config_file.h"
#include "settings/owned_file.h"
#include "settings_recorder.h"
#include "tree_snapshot.h"
#include "skip_or_fail.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using settings::ConfigFolder;
using settings::SettingsError;
using settingstest::ChildReport;

namespace {

struct Ids {
    uid_t uid;
    gid_t gid;
};

// Ids no account of a test machine uses.
constexpr Ids kPlainUser{60601, 60601};
constexpr Ids kOtherUser{60602, 60602};

const QByteArray kOldContent = "sendUnit=MB\r\ngetUnit=B\r\nWindowX=15\r\nWindowY=30";
const QStringList kOldCalls{"sendUnit=MB", "getUnit=B", "WindowX=15", "WindowY=30"};
const settings::SavedSettings kNewSettings{"KB", "KB", 14310, 585};
const QByteArray kNewContent = "sendUnit=KB\r\ngetUnit=KB\r\nWindowX=14310\r\nWindowY=585";

// Whether this process may act as other users and make their files: real
// root, not root inside a user namespace that maps no other ids.
bool othersAvailable()
{
    static const bool available =
        ::geteuid() == 0 &&
        settingstest::runAsUser(kPlainUser.uid, kPlainUser.gid, [] { return QString(); }).status ==
            settingstest::ChildReport::Status::Done;
    return available;
}

// Who saves: with other users at hand, a plain user and root itself;
// otherwise whoever runs.
QList<Ids> savers()
{
    if (othersAvailable())
        return {kPlainUser, Ids{0, 0}};
    return {Ids{::geteuid(), ::getegid()}};
}

}  // namespace

enum class Who { Saver, Other };
enum class Kind { Regular, Link, HardLink, Fifo };
enum class Operation { Read, Save };
Q_DECLARE_METATYPE(Who)
Q_DECLARE_METATYPE(Kind)

class HostileFolderTest : public QObject {
    Q_OBJECT

private slots:
    void followsOnlyWhatIsOurs_data();
    void followsOnlyWhatIsOurs();
    void linkSwappedInWhileRunning();
    void swapBetweenCheckAndOpen_data();
    void swapBetweenCheckAndOpen();
    void renamedWorkingFolderStillSaves();
};

namespace {

// The tree every row starts from, under root:
//   work/          the folder that holds config.ini (owner and mode per row)
//   repo/config.ini, home/.bashrc   the saver's files in the saver's folders
//   other/secret   a file of the other user that holds settings, mode 0666
//   fifo, devnull  a FIFO and a char device 1:3 (root only) of the saver
struct Tree {
    QString root;
    Ids saver;
    QString failure;  // what could not be made

    QString path(const QString& relative) const { return QDir(root).filePath(relative); }

    void own(const QString& relative, Ids ids)
    {
        if (::lchown(QFile::encodeName(path(relative)).constData(), ids.uid, ids.gid) != 0)
            failure += QStringLiteral("chown %1; ").arg(relative);
    }
    void folder(const QString& relative, Ids ids, mode_t mode)
    {
        if (!QDir().mkdir(path(relative)) || ::chmod(QFile::encodeName(path(relative)).constData(), mode) != 0)
            failure += QStringLiteral("mkdir %1; ").arg(relative);
        own(relative, ids);
    }
    void file(const QString& relative, const QByteArray& bytes, Ids ids, mode_t mode)
    {
        QFile f(path(relative));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            failure += QStringLiteral("write %1; ").arg(relative);
        f.close();
        ::chmod(QFile::encodeName(path(relative)).constData(), mode);
        own(relative, ids);
    }
};

Tree buildTree(const QString& root, Ids saver)
{
    Tree tree{root, saver, {}};
    ::chmod(QFile::encodeName(root).constData(), 0755);
    tree.folder("repo", saver, 0755);
    tree.file("repo/config.ini", kOldContent, saver, 0640);
    tree.folder("home", saver, 0755);
    tree.file("home/.bashrc", "echo hi\n", saver, 0644);
    if (othersAvailable()) {
        tree.folder("other", kOtherUser, 0755);
        tree.file("other/secret", kOldContent, kOtherUser, 0666);
        if (::mknod(QFile::encodeName(tree.path("devnull")).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            tree.failure += QStringLiteral("mknod; ");
        tree.own("devnull", saver);
    }
    if (::mkfifo(QFile::encodeName(tree.path("fifo")).constData(), 0644) != 0)
        tree.failure += QStringLiteral("mkfifo; ");
    tree.own("fifo", saver);
    return tree;
}

// Runs one read or save as saver in work; empty when it did what used says:
// used names the file (relative to the tree) that the operation must read or
// write; empty means it must refuse.
QString runOperation(Operation op, const Tree& tree, const QString& used)
{
    const QString work = tree.path("work");
    const ChildReport report = settingstest::runAsUser(tree.saver.uid, tree.saver.gid, [&]() -> QString {
        SettingsRecorder recorder;
        try {
            if (op == Operation::Save)
                settings::FileSave(ConfigFolder(work), settings::kConfigFileName, kNewSettings);
            else
                settings::FileRead(ConfigFolder(work), settings::kConfigFileName, recorder);
        } catch (const SettingsError& e) {
            if (!used.isEmpty())
                return QStringLiteral("refused: ") + QString::fromUtf8(e.what());
            return recorder.calls.isEmpty() ? QString() : QStringLiteral("applied before refusing");
        }
        if (used.isEmpty())
            return QStringLiteral("not refused; applied: ") + recorder.calls.join(u' ');
        if (op == Operation::Read && recorder.calls != kOldCalls)
            return QStringLiteral("applied: ") + recorder.calls.join(u' ');
        return {};
    });
    if (report.status == ChildReport::Status::Unavailable)
        return QStringLiteral("cannot run as %1: %2").arg(tree.saver.uid).arg(report.message);
    return report.message;
}

}  // namespace

void HostileFolderTest::followsOnlyWhatIsOurs_data()
{
    QTest::addColumn<Who>("folderOwner");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Who>("entryOwner");
    QTest::addColumn<QString>("target");  // of a link
    QTest::addColumn<QString>("used");    // the file read and written; empty: refused

    const auto S = Who::Saver;
    const auto O = Who::Other;
    QTest::newRow("own file in own folder") << S << 0755 << Kind::Regular << S << "" << "work/config.ini";
    QTest::newRow("own file in a shared folder of another user")
        << O << 0777 << Kind::Regular << S << "" << "work/config.ini";
    QTest::newRow("own link to own file in own folder (dotfiles)")
        << S << 0755 << Kind::Link << S << "../repo/config.ini" << "repo/config.ini";
    QTest::newRow("own link by absolute path") << S << 0755 << Kind::Link << S << "@/repo/config.ini"
                                                << "repo/config.ini";
    // A second name of a file elsewhere: replaced by name, the other keeps its content.
    QTest::newRow("hard link to own file elsewhere") << S << 0755 << Kind::HardLink << S << "repo/config.ini"
                                                     << "work/config.ini";

    QTest::newRow("file of another user, writable by all") << S << 0777 << Kind::Regular << O << "" << "";
    QTest::newRow("link planted by another user") << S << 0777 << Kind::Link << O << "../home/.bashrc" << "";
    QTest::newRow("own link in a folder of another user") << O << 0777 << Kind::Link << S << "../home/.bashrc"
                                                          << "";
    QTest::newRow("own link to a file of another user") << S << 0755 << Kind::Link << S << "../other/secret"
                                                        << "";
    QTest::newRow("own link to a device") << S << 0755 << Kind::Link << S << "../devnull" << "";
    QTest::newRow("own link to a FIFO") << S << 0755 << Kind::Link << S << "../fifo" << "";
    QTest::newRow("own dangling link") << S << 0755 << Kind::Link << S << "../home/absent" << "";
    QTest::newRow("own link to a folder") << S << 0755 << Kind::Link << S << "../home" << "";
    QTest::newRow("own link to itself") << S << 0755 << Kind::Link << S << "config.ini" << "";
    QTest::newRow("FIFO named config.ini") << S << 0755 << Kind::Fifo << S << "" << "";
}

void HostileFolderTest::followsOnlyWhatIsOurs()
{
    QFETCH(Who, folderOwner);
    QFETCH(int, folderMode);
    QFETCH(Kind, kind);
    QFETCH(Who, entryOwner);
    QFETCH(QString, target);
    QFETCH(QString, used);
    const bool needsOther = folderOwner == Who::Other || entryOwner == Who::Other || target.contains(u"other");
    if (!othersAvailable() && (needsOther || target.contains(u"devnull")))
        VELKARO_SKIP("files of another user, and device nodes, can only be made as root");

    for (const Ids saver : savers()) {
        for (const Operation op : {Operation::Read, Operation::Save}) {
            const QString what = QStringLiteral("%1 by uid %2").arg(op == Operation::Save ? "save" : "read").arg(saver.uid);
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            Tree tree = buildTree(dir.path(), saver);
            const Ids folderIds = folderOwner == Who::Saver ? saver : kOtherUser;
            const Ids entryIds = entryOwner == Who::Saver ? saver : kOtherUser;
            tree.folder("work", folderIds, mode_t(folderMode));
            const QByteArray config = QFile::encodeName(tree.path("work/config.ini"));
            if (kind == Kind::Regular) {
                tree.file("work/config.ini", kOldContent, entryIds, entryIds.uid == saver.uid ? 0644 : 0666);
            } else if (kind == Kind::Link) {
                const QString text = target.startsWith(u'@') ? tree.path(target.mid(2)) : target;
                if (::symlink(QFile::encodeName(text).constData(), config.constData()) != 0)
                    tree.failure += QStringLiteral("symlink; ");
                tree.own("work/config.ini", entryIds);
            } else if (kind == Kind::HardLink) {
                if (::link(QFile::encodeName(tree.path(target)).constData(), config.constData()) != 0)
                    tree.failure += QStringLiteral("link; ");
            } else if (::mkfifo(config.constData(), 0644) != 0) {
                tree.failure += QStringLiteral("mkfifo; ");
            } else {
                tree.own("work/config.ini", entryIds);
            }
            QVERIFY2(tree.failure.isEmpty(), qPrintable(tree.failure));

            const TreeSnapshot before = snapshotTree(tree.root);
            const QString outcome = runOperation(op, tree, used);
            QVERIFY2(outcome.isEmpty(), qPrintable(what + ": " + outcome));

            TreeSnapshot expected = before;
            if (op == Operation::Save && !used.isEmpty())
                expected[used].data = kNewContent;
            const QString changed = treeDifference(expected, snapshotTree(tree.root));
            QVERIFY2(changed.isEmpty(), qPrintable(what + ":\n" + changed));
        }
    }
}

// The story: config.ini is the user's own file at start; while the
// meter runs, another user swaps it for a link to the user's .bashrc; the
// exit must refuse, and .bashrc must stay as it was.
void HostileFolderTest::linkSwappedInWhileRunning()
{
    if (!othersAvailable())
        VELKARO_SKIP("a link of another user can only be made as root");
    for (const Ids saver : savers()) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Tree tree = buildTree(dir.path(), saver);
        tree.folder("work", kOtherUser, 0777);
        tree.file("work/config.ini", kOldContent, saver, 0644);
        QVERIFY(::symlink("../home/.bashrc", QFile::encodeName(tree.path("work/.evil")).constData()) == 0);
        tree.own("work/.evil", kOtherUser);
        QVERIFY2(tree.failure.isEmpty(), qPrintable(tree.failure));
        TreeSnapshot expected = snapshotTree(tree.root);
        expected["work/config.ini"] = expected["work/.evil"];
        expected.remove("work/.evil");

        const QString work = tree.path("work");
        const ChildReport report = settingstest::runAsUser(saver.uid, saver.gid, [&]() -> QString {
            const ConfigFolder folder(work);
            SettingsRecorder recorder;
            settings::FileRead(folder, settings::kConfigFileName, recorder);
            if (recorder.calls != kOldCalls)
                return QStringLiteral("start-up read: ") + recorder.calls.join(u' ');
            // The other user's move; the link keeps its owner.
            if (::renameat(folder.fd(), ".evil", folder.fd(), "config.ini") != 0)
                return QStringLiteral("cannot swap the link in");
            try {
                settings::FileSave(folder, settings::kConfigFileName, kNewSettings);
            } catch (const SettingsError&) {
                return {};
            }
            return QStringLiteral("the exit saved through the swapped-in link");
        });
        QCOMPARE(report.status, ChildReport::Status::Done);
        QVERIFY2(report.message.isEmpty(), qPrintable(QStringLiteral("uid %1: ").arg(saver.uid) + report.message));
        const QString changed = treeDifference(expected, snapshotTree(tree.root));
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
    }
}

void HostileFolderTest::swapBetweenCheckAndOpen_data()
{
    QTest::addColumn<QString>("swappedIn");
    QTest::addColumn<int>("access");
    QTest::newRow("a link, for reading") << "link" << int(O_RDONLY);
    QTest::newRow("a link, for writing") << "link" << int(O_RDWR);
    QTest::newRow("another file, for reading") << "file" << int(O_RDONLY);
    QTest::newRow("another file, for writing") << "file" << int(O_RDWR);
}

// The name is looked at first and opened after; whatever takes its place in
// between is caught by what the open found, before a byte is read or written.
void HostileFolderTest::swapBetweenCheckAndOpen()
{
    QFETCH(QString, swappedIn);
    QFETCH(int, access);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = dir.filePath("config.ini");
    const QString victim = dir.filePath("victim");
    QFile empty(config);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly) && v.write("victim\n") == 7);
    v.close();

    const ConfigFolder folder(dir.path());
    const settings::OwnedFile checked = settings::resolveOwnedFile(folder.fd(), "config.ini");
    QVERIFY(checked.existing.has_value());

    const QString swap = dir.filePath("swap");
    if (swappedIn == u"link")
        QVERIFY(QFile::link(victim, swap));
    else
        QVERIFY(QFile::copy(victim, swap));
    QVERIFY(::rename(QFile::encodeName(swap).constData(), QFile::encodeName(config).constData()) == 0);

    QVERIFY_THROWS_EXCEPTION(SettingsError, settings::openOwnedFile(checked, access));
    QCOMPARE(describePath(victim).data, QByteArray("victim\n"));
}

// The folder is held from start-up on: renamed while the program runs, it
// still takes the save, and the read after it finds the saved file.
void HostileFolderTest::renamedWorkingFolderStillSaves()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString work = dir.filePath("work");
    const QString moved = dir.filePath("moved");
    QVERIFY(QDir().mkdir(work));
    QFile old(QDir(work).filePath("config.ini"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(kOldContent) == kOldContent.size());
    old.close();

    // In a child: it changes its current folder, as the program runs in it.
    const ChildReport report = settingstest::runAsUser(::geteuid(), ::getegid(), [&]() -> QString {
        if (!QDir::setCurrent(work))
            return QStringLiteral("cannot enter the folder");
        const ConfigFolder folder(QStringLiteral("."));
        if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(moved).constData()) != 0)
            return QStringLiteral("cannot rename the folder");
        settings::FileSave(folder, settings::kConfigFileName, {"B", "MB", -150, 30});
        SettingsRecorder recorder;
        settings::FileRead(folder, settings::kConfigFileName, recorder);
        if (recorder.calls != QStringList{"sendUnit=B", "getUnit=MB", "WindowX=-150", "WindowY=30"})
            return QStringLiteral("read back: ") + recorder.calls.join(u' ');
        return {};
    });
    QCOMPARE(report.status, ChildReport::Status::Done);
    QVERIFY2(report.message.isEmpty(), qPrintable(report.message));
    QVERIFY(!QFileInfo::exists(work));
    QCOMPARE(describePath(QDir(moved).filePath("config.ini")).data,
             QByteArray("sendUnit=B\r\ngetUnit=MB\r\nWindowX=-150\r\nWindowY=30"));
    QCOMPARE(QDir(moved).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"config.ini"});
}

QTEST_GUILESS_MAIN(HostileFolderTest)
#include "tst_config_hostile_folder.moc"
