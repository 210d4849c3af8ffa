// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer's small services: the list helper, the default position,
// the settings-file test, the mouse arithmetic, the platform choice, the lock.
#include "choice_list.h"
#include "display.h"
#include "instance_lock.h"
#include "meter_mouse.h"
#include "platform_setup.h"
#include "startup_services.h"
#include "skip_or_fail.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace ui;

// Checks the window layer's helpers with tables of rows: a slot ending in _data fills named
// columns, and QTest then runs the slot of the same name once for each row, which fetches its
// columns by name and compares. The lock and settings-file checks work on real files in temporary
// folders, because links, modes and flock exist only in a file system. For the folder choice,
// makeFolder builds the candidates and statOf records each one before and after, so a change to a
// rejected folder shows. No slot relies on another having run.
class UiServicesTest : public QObject {
    Q_OBJECT

private slots:
    void listSetText_data();
    void listSetText();
    void listFreshHasNoSelection();
    void defaultPosition_data();
    void defaultPosition();
    void configFilePresence_data();
    void configFilePresence();
    void buttonSums_data();
    void buttonSums();
    void dragArithmetic_data();
    void dragArithmetic();
    void platformChoice_data();
    void platformChoice();
    void lockIsExclusiveAndReleased();
    void lockInUnusablePlace();
    void lockFolderChoice_data();
    void lockFolderChoice();
};

void UiServicesTest::listSetText_data()
{
    QTest::addColumn<int>("before");      // selected index before, -1 none
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<QString>("after");   // text read back
    QTest::addColumn<int>("events");      // selection events raised
    QTest::newRow("item from none") << -1 << "KB" << false << "KB" << 1;
    // Index 1 is already KB, yet one event is expected: setText must raise it even when the index
    // does not change.
    QTest::newRow("same item again still raises") << 1 << "KB" << false << "KB" << 1;
    QTest::newRow("other item") << 0 << "MB" << false << "MB" << 1;
    // Matching heeds letter case, so "kb" does not find "KB". The failed call must leave the
    // earlier choice, B at index 0, and raise nothing.
    QTest::newRow("letter case differs") << 0 << "kb" << true << "B" << 0;
    QTest::newRow("no item, none selected") << -1 << "GB" << true << "" << 0;
    // Empty text is looked up like any other and is no way to clear the selection: MB at index 2
    // stays.
    QTest::newRow("empty text") << 2 << "" << true << "MB" << 0;
}

void UiServicesTest::listSetText()
{
    QFETCH(int, before);
    QFETCH(QString, text);
    QFETCH(bool, throws);
    QFETCH(QString, after);
    QFETCH(int, events);
    ChoiceList list;
    for (const char* unit : {"B", "KB", "MB"})
        list.appendItem(QLatin1String(unit));
    // Set before the spy exists, so an event raised by this preparation is not counted; -1 leaves
    // nothing selected.
    list.setCurrentIndex(before);
    QSignalSpy selections(&list, &ChoiceList::selectionMade);
    bool threw = false;
    // Caught here rather than left to end the slot, so that the text and the event count are
    // checked after a failed call too.
    try {
        list.setText(text);
    } catch (const ListItemMissing&) {
        threw = true;
    }
    QCOMPARE(threw, throws);
    QCOMPARE(list.text(), after);
    QCOMPARE(selections.count(), events);
}

void UiServicesTest::listFreshHasNoSelection()
{
    ChoiceList list;
    // The spy comes before the items this time: an append that selected the first item, as a plain
    // QComboBox does, would be caught by the index and by the count.
    QSignalSpy selections(&list, &ChoiceList::selectionMade);
    list.appendItem(QStringLiteral("eth0"));
    list.appendItem(QStringLiteral("eth1"));
    QCOMPARE(list.text(), QString());
    QCOMPARE(list.currentIndex(), -1);
    QCOMPARE(selections.count(), 0);
}

// Expected values are in twips, 15 a pixel: the screen's right edge less 1050 and its bottom less
// 10935. For 1024x768 that is 15360 - 1050 = 14310 and 11520 - 10935 = 585.
void UiServicesTest::defaultPosition_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("1024x768") << QRect(0, 0, 1024, 768) << QPointF(14310, 585);
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QPointF(27750, 5265);
    // 600 * 15 - 10935 = -1935: the result is not clamped to the screen here.
    QTest::newRow("800x600 is above the top") << QRect(0, 0, 800, 600) << QPointF(10950, -1935);
    // The right edge counts from the desktop's origin, 1920 + 1280 = 3200, so using the width
    // alone would put the meter on the wrong screen.
    QTest::newRow("primary right of another screen")
        << QRect(1920, 0, 1280, 1024) << QPointF(3200 * 15 - 1050, 1024 * 15 - 10935);
}

void UiServicesTest::defaultPosition()
{
    QFETCH(QRect, screen);
    QFETCH(QPointF, expected);
    QCOMPARE(defaultMeterPosition(screen), expected);
}

void UiServicesTest::configFilePresence_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("found");
    QTest::newRow("regular file") << "file" << true;
    QTest::newRow("missing") << "none" << false;
    QTest::newRow("directory") << "dir" << false;
    QTest::newRow("link to a file") << "link" << true;
    QTest::newRow("dangling link") << "dangling" << false;
    // Only Config.ini with a capital C is written, so this row expects a file system and a look-up
    // that both heed letter case.
    QTest::newRow("other name only") << "other" << false;
}

void UiServicesTest::configFilePresence()
{
    QFETCH(QString, kind);
    QFETCH(bool, found);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    // Opening for writing creates an empty file, which is enough to count as present. A failing
    // QVERIFY leaves only the lambda, but the failure is still recorded.
    auto touch = [](const QString& p) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    if (kind == "file")
        touch(path);
    else if (kind == "dir")
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config.ini")));
    else if (kind == "link") {
        // The real file has another name, so config.ini exists only as the link and must be
        // followed to be found.
        touch(dir.filePath(QStringLiteral("real.ini")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("real.ini")), path));
    } else if (kind == "dangling")
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.ini")), path));
    else if (kind == "other")
        touch(dir.filePath(QStringLiteral("Config.ini")));
    QCOMPARE(configFileExists(dir.path()), found);
}

void UiServicesTest::buttonSums_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("sum");
    QTest::newRow("none") << int(Qt::NoButton) << 0;
    QTest::newRow("left") << int(Qt::LeftButton) << 1;
    QTest::newRow("right") << int(Qt::RightButton) << 2;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 4;
    QTest::newRow("left and right") << int(Qt::LeftButton | Qt::RightButton) << 3;
    QTest::newRow("all three") << int(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton) << 7;
    // Other buttons add nothing to the sum: Qt's own value for left and back together is 1 + 8 =
    // 9, but 1 is expected.
    QTest::newRow("left and back") << int(Qt::LeftButton | Qt::BackButton) << 1;
}

void UiServicesTest::buttonSums()
{
    QFETCH(int, buttons);
    QFETCH(int, sum);
    QCOMPARE(buttonSum(Qt::MouseButtons::fromInt(buttons)), sum);
}

void UiServicesTest::dragArithmetic_data()
{
    QTest::addColumn<QPointF>("window");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QPointF>("drag");
    QTest::addColumn<QPointF>("target");
    // The target is window + pointer - drag: 14310 + 645 - 600 = 14355 across, and 585 + 9900 -
    // 9900 = 585 down.
    QTest::newRow("pressed point stays under the pointer")
        << QPointF(14310, 585) << QPointF(645, 9900) << QPointF(600, 9900) << QPointF(14355, 585);
    QTest::newRow("up and left") << QPointF(15, 15) << QPointF(0, 0) << QPointF(150, 300) << QPointF(-135, -285);
    QTest::newRow("no press yet: from 0,0") << QPointF(1500, 1500) << QPointF(30, 45) << QPointF(0, 0)
                                            << QPointF(1530, 1545);
    // 16777216 is 2^24, above which a float no longer holds every whole number: adding 1 rounds
    // back to 16777216, where double arithmetic would give 16777217.
    QTest::newRow("single precision") << QPointF(16777216, 0) << QPointF(1, 0) << QPointF(0, 0)
                                      << QPointF(16777216, 0);
}

void UiServicesTest::dragArithmetic()
{
    QFETCH(QPointF, window);
    QFETCH(QPointF, pointer);
    QFETCH(QPointF, drag);
    QFETCH(QPointF, target);
    QCOMPARE(dragTarget(window, pointer, float(drag.x()), float(drag.y())), target);
}

void UiServicesTest::platformChoice_data()
{
    QTest::addColumn<QByteArray>("requested");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("needsX");
    QTest::newRow("nothing set") << QByteArray() << QByteArray("xcb") << true;
    QTest::newRow("wayland session") << QByteArray("wayland") << QByteArray("xcb") << true;
    // A comparison with "wayland" alone would miss this name and let it through.
    QTest::newRow("wayland with egl") << QByteArray("wayland-egl") << QByteArray("xcb") << true;
    QTest::newRow("xcb stays") << QByteArray("xcb") << QByteArray("xcb") << true;
    QTest::newRow("offscreen stays") << QByteArray("offscreen") << QByteArray("offscreen") << false;
}

void UiServicesTest::platformChoice()
{
    QFETCH(QByteArray, requested);
    QFETCH(QByteArray, platform);
    QFETCH(bool, needsX);
    const wm::PlatformChoice choice = wm::choosePlatform(requested);
    QCOMPARE(choice.platform, platform);
    QCOMPARE(choice.needsXDisplay, needsX);
}

void UiServicesTest::lockIsExclusiveAndReleased()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velkaro.lock"));
    {
        InstanceLock first;
        QCOMPARE(first.acquire(path), InstanceLock::Outcome::Acquired);
        InstanceLock second;  // its own open file: flock keeps them apart even in one process
        QCOMPARE(second.acquire(path), InstanceLock::Outcome::HeldElsewhere);
        QVERIFY(!second.held());
        // Moving must hand the lock over without a gap: the moved-to object holds it, and second
        // is still refused while the emptied first is alive.
        InstanceLock moved = std::move(first);
        QVERIFY(moved.held());
        QCOMPARE(second.acquire(path), InstanceLock::Outcome::HeldElsewhere);
    }
    // Everything in the block above is destroyed by now, so success here shows that the destructor
    // released the lock.
    InstanceLock later;
    QCOMPARE(later.acquire(path), InstanceLock::Outcome::Acquired);
}

void UiServicesTest::lockInUnusablePlace()
{
    QTemporaryDir dir;
    InstanceLock lock;
    // acquire does not make missing parent folders, and it reports this apart from HeldElsewhere,
    // so a caller can tell a bad place from a running instance.
    QCOMPARE(lock.acquire(dir.filePath(QStringLiteral("missing/velkaro.lock"))), InstanceLock::Outcome::Unavailable);
    QCOMPARE(lock.acquire(QString()), InstanceLock::Outcome::Unavailable);

    // A runtime directory that others may write is not used; the private fallback is.
    QTemporaryDir open;
    QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::WriteOther | QFile::ReadOther | QFile::ExeOther);
    // The variable is set twice in this slot with different results expected, so defaultPath must
    // read it on each call and not remember the first answer.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    const QString fallback = InstanceLock::defaultPath();
    // Where the fallback lies depends on the machine, so only its file name and its being outside
    // the open folder are checked.
    QVERIFY(!fallback.startsWith(open.path()));
    QVERIFY2(fallback.endsWith(QStringLiteral("/velkaro.lock")), qPrintable(fallback));
    // QTemporaryDir makes its folder for the owner alone, so this one qualifies and is used
    // directly.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    QCOMPARE(InstanceLock::defaultPath(), dir.filePath(QStringLiteral("velkaro.lock")));
}

namespace {

// Makes one candidate folder under root as kind says: "private" (0700),
// "open" (0777), "group" (0750), "link" (a symlink to a private folder),
// "foreign" (0700, another user's; needs root), "file", "missing". A
// trailing "+" lets the lock make it. Returns the folder.
InstanceLock::Folder makeFolder(const QString& root, QString kind, int index)
{
    const bool create = kind.endsWith(QLatin1Char('+'));
    if (create)
        kind.chop(1);
    // The index keeps the candidates of one row apart: f0, f1 and so on.
    const QByteArray path = QFile::encodeName(root) + "/f" + QByteArray::number(index);
    if (kind == QLatin1String("link")) {
        ::mkdir(path + ".target", 0700);
        ::symlink(path + ".target", path.constData());
    } else if (kind == QLatin1String("file")) {
        QFile file(QFile::decodeName(path));
        file.open(QIODevice::WriteOnly);
    } else if (kind != QLatin1String("missing")) {
        ::mkdir(path.constData(), 0700);
        // Applied with chmod because the umask narrows the mode given to mkdir: under 022, 0777
        // would become 0755 and the folder would not be open to others.
        const mode_t mode = kind == QLatin1String("open") ? 0777 : kind == QLatin1String("group") ? 0750 : 0700;
        ::chmod(path.constData(), mode);
        if (kind == QLatin1String("foreign") && ::chown(path.constData(), 65534, 65534) != 0)
            qWarning("chown failed");
    }
    // For "missing" nothing was made; the path is returned all the same, with the flag saying
    // whether the lock may create it.
    return {path, create};
}

struct stat statOf(const QByteArray& path)
{
    // lstat describes a symlink itself and not its target. Zeroed first, so a path that does not
    // exist gives all zeros.
    struct stat st {};
    ::lstat(path.constData(), &st);
    return st;
}

}  // namespace

// The first private folder of ours wins; folders that others made or may
// write are passed over and left as they are.
void UiServicesTest::lockFolderChoice_data()
{
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<int>("chosen");  // -1: none
    QTest::newRow("first private wins") << QStringList{"private", "private"} << 0;
    QTest::newRow("open to others passed over") << QStringList{"open", "private"} << 1;
    QTest::newRow("open to the group passed over") << QStringList{"group", "private"} << 1;
    QTest::newRow("symlink passed over") << QStringList{"link", "private"} << 1;
    // The "+" permits making a folder, but the file already in the way must be neither used nor
    // replaced.
    QTest::newRow("a file is no folder") << QStringList{"file+", "private"} << 1;
    QTest::newRow("missing runtime folder not made") << QStringList{"missing", "private"} << 1;
    QTest::newRow("missing own folder made") << QStringList{"missing+", "private"} << 0;
    // Permission to create does not make up for a wrong owner: the first is passed over and the
    // second is created.
    QTest::newRow("another user's folder passed over") << QStringList{"foreign+", "missing+"} << 1;
    QTest::newRow("only another user's folder") << QStringList{"foreign+"} << -1;
    QTest::newRow("none usable") << QStringList{"open", "link", "missing"} << -1;
}

void UiServicesTest::lockFolderChoice()
{
    QFETCH(QStringList, kinds);
    QFETCH(int, chosen);
    if (kinds.contains(QStringLiteral("foreign+")) && ::getuid() != 0)
        VELKARO_SKIP("making another user's folder needs root");
    QTemporaryDir root;
    QList<InstanceLock::Folder> folders;
    QList<struct stat> before;
    for (int i = 0; i < kinds.size(); ++i) {
        folders.append(makeFolder(root.path(), kinds[i], i));
        before.append(statOf(folders.last().path));
    }
    const QString path = InstanceLock::pathIn(folders);
    if (chosen < 0) {
        QCOMPARE(path, QString());
    } else {
        QCOMPARE(path, QFile::decodeName(folders[chosen].path) + QStringLiteral("/velkaro.lock"));
        InstanceLock lock;
        QCOMPARE(lock.acquire(path), InstanceLock::Outcome::Acquired);
    }
    for (int i = 0; i < kinds.size(); ++i) {
        if (kinds[i].startsWith(QLatin1String("missing")))
            continue;
        const struct stat now = statOf(folders[i].path);
        QCOMPARE(now.st_mode, before[i].st_mode);
        QCOMPARE(now.st_uid, before[i].st_uid);
    }
}

QTEST_MAIN(UiServicesTest)
#include "tst_ui_services.moc"
