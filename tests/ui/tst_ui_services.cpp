// The window layer's small services: the list helper, the default position,
// the settings-file test, the mouse arithmetic, the platform choice, the lock.
#include "choice_list.h"
#include "instance_lock.h"
#include "meter_mouse.h"
#include "platform_setup.h"
#include "startup_services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ui;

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
};

void UiServicesTest::listSetText_data()
{
    QTest::addColumn<int>("before");      // selected index before, -1 none
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<QString>("after");   // text read back
    QTest::addColumn<int>("events");      // selection events raised
    QTest::newRow("item from none") << -1 << "KB" << false << "KB" << 1;
    QTest::newRow("same item again still raises") << 1 << "KB" << false << "KB" << 1;
    QTest::newRow("other item") << 0 << "MB" << false << "MB" << 1;
    QTest::newRow("letter case differs") << 0 << "kb" << true << "B" << 0;
    QTest::newRow("no item, none selected") << -1 << "GB" << true << "" << 0;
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
    list.setCurrentIndex(before);
    QSignalSpy selections(&list, &ChoiceList::selectionMade);
    bool threw = false;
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
    QSignalSpy selections(&list, &ChoiceList::selectionMade);
    list.appendItem(QStringLiteral("eth0"));
    list.appendItem(QStringLiteral("eth1"));
    QCOMPARE(list.text(), QString());
    QCOMPARE(list.currentIndex(), -1);
    QCOMPARE(selections.count(), 0);
}

void UiServicesTest::defaultPosition_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("1024x768") << QRect(0, 0, 1024, 768) << QPointF(14310, 585);
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QPointF(27750, 5265);
    QTest::newRow("800x600 is above the top") << QRect(0, 0, 800, 600) << QPointF(10950, -1935);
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
    QTest::newRow("other name only") << "other" << false;
}

void UiServicesTest::configFilePresence()
{
    QFETCH(QString, kind);
    QFETCH(bool, found);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    auto touch = [](const QString& p) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    if (kind == "file")
        touch(path);
    else if (kind == "dir")
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config.ini")));
    else if (kind == "link") {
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
    QTest::newRow("pressed point stays under the pointer")
        << QPointF(14310, 585) << QPointF(645, 9900) << QPointF(600, 9900) << QPointF(14355, 585);
    QTest::newRow("up and left") << QPointF(15, 15) << QPointF(0, 0) << QPointF(150, 300) << QPointF(-135, -285);
    QTest::newRow("no press yet: from 0,0") << QPointF(1500, 1500) << QPointF(30, 45) << QPointF(0, 0)
                                            << QPointF(1530, 1545);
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
    QTest::newRow("wayland with egl") << QByteArray("wayland-egl") << QByteArray("xcb") << true;
    QTest::newRow("xcb stays") << QByteArray("xcb") << QByteArray("xcb") << true;
    QTest::newRow("offscreen stays") << QByteArray("offscreen") << QByteArray("offscreen") << false;
}

void UiServicesTest::platformChoice()
{
    QFETCH(QByteArray, requested);
    QFETCH(QByteArray, platform);
    QFETCH(bool, needsX);
    const PlatformChoice choice = choosePlatform(requested);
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
        InstanceLock moved = std::move(first);
        QVERIFY(moved.held());
        QCOMPARE(second.acquire(path), InstanceLock::Outcome::HeldElsewhere);
    }
    InstanceLock later;
    QCOMPARE(later.acquire(path), InstanceLock::Outcome::Acquired);
}

void UiServicesTest::lockInUnusablePlace()
{
    QTemporaryDir dir;
    InstanceLock lock;
    QCOMPARE(lock.acquire(dir.filePath(QStringLiteral("missing/velkaro.lock"))), InstanceLock::Outcome::Unavailable);
    QCOMPARE(lock.acquire(QString()), InstanceLock::Outcome::Unavailable);

    // A runtime directory that others may write is not used; the private fallback is.
    QTemporaryDir open;
    QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::WriteOther | QFile::ReadOther | QFile::ExeOther);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    const QString fallback = InstanceLock::defaultPath();
    QVERIFY(!fallback.startsWith(open.path()));
    QVERIFY2(fallback.endsWith(QStringLiteral("/velkaro.lock")), qPrintable(fallback));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    QCOMPARE(InstanceLock::defaultPath(), dir.filePath(QStringLiteral("velkaro.lock")));
}

QTEST_MAIN(UiServicesTest)
#include "tst_ui_services.moc"
