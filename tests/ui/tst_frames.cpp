// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs' frames: the caption set into the top line, the children placed
// from the frame's outer corner as designed, and none of them on a line.
#include "form2.h"
#include "frame_box.h"
#include "twips.h"
#include "window_rig.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using ui::FrameBox;

namespace {

// The frames to check, with the rectangle each is designed at (twips).
struct Frames {
    UiRig rig;
    Form2 versionBox;
    QList<std::pair<const char*, QGroupBox*>> all() const
    {
        return {{"fIfTable Frame2", rig.dialog->Frame2},
                {"fIfTable Frame1", rig.dialog->Frame1},
                {"Form2 Frame1", versionBox.Frame1}};
    }
};

}  // namespace

class FramesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        frames_ = std::make_unique<Frames>();
        frames_->rig.dialog->buildShownControls();
    }
    void cleanupTestCase() { frames_.reset(); }
    void childrenClearOfLines_data();
    void childrenClearOfLines();
    void drawnWithCaptionInTheLine_data() { childrenClearOfLines_data(); }
    void drawnWithCaptionInTheLine();
    void captionsHoldTheirText_data() { childrenClearOfLines_data(); }
    void captionsHoldTheirText();
    void captionMeasuredAnewAfterChange();

private:
    std::unique_ptr<Frames> frames_;
};

void FramesTest::childrenClearOfLines_data()
{
    QTest::addColumn<int>("frame");  // index in Frames::all
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<QString>("caption");
    QTest::newRow("fIfTable Frame2") << 0 << ui::twipsRect(240, 240, 6495, 4095) << QStringLiteral(u"アダプタ情報");
    QTest::newRow("fIfTable Frame1") << 1 << ui::twipsRect(240, 4560, 6495, 1215)
                                     << QStringLiteral(u"通信監視 / グラフ表示設定");
    QTest::newRow("Form2 Frame1") << 2 << ui::twipsRect(240, 240, 4815, 1095) << QStringLiteral(u"ﾊﾞｰｼﾞｮﾝ情報");
}

void FramesTest::childrenClearOfLines()
{
    QFETCH(int, frame);
    QFETCH(QRect, designed);
    QFETCH(QString, caption);
    auto* box = qobject_cast<FrameBox*>(frames_->all()[frame].second);
    QVERIFY(box);
    QCOMPARE(box->geometry(), designed);
    QCOMPARE(box->title(), caption);
    const QRect border = box->borderRect();
    const QRect inside = border.adjusted(FrameBox::kBorderWidth, FrameBox::kBorderWidth, -FrameBox::kBorderWidth,
                                         -FrameBox::kBorderWidth);
    const QRect captionBox = box->captionRect();
    // The top line runs through the caption, which fits on the frame.
    QVERIFY(captionBox.top() <= border.top() && captionBox.bottom() >= border.top() + FrameBox::kBorderWidth);
    QVERIFY(box->rect().contains(captionBox));
    const QList<QWidget*> children = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QVERIFY(!children.isEmpty());
    for (const QWidget* child : children) {
        if (child->isHidden())
            continue;
        QVERIFY2(inside.contains(child->geometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 crosses the border %6,%7 %8x%9")
                                .arg(child->objectName())
                                .arg(child->x()).arg(child->y()).arg(child->width()).arg(child->height())
                                .arg(border.x()).arg(border.y()).arg(border.width()).arg(border.height())));
        QVERIFY2(!child->geometry().intersects(captionBox), qPrintable(child->objectName()));
    }
}

// What is drawn: the shadow line on the four sides, interrupted by the caption.
void FramesTest::drawnWithCaptionInTheLine()
{
    QFETCH(int, frame);
    auto* box = qobject_cast<FrameBox*>(frames_->all()[frame].second);
    QVERIFY(box);
    const QImage picture = box->grab().toImage();
    const QRgb shadow = box->palette().color(QPalette::Dark).rgb();
    const QRect border = box->borderRect();
    const QRect caption = box->captionRect();
    const int middle = border.top() + border.height() / 2;
    QCOMPARE(picture.pixel(border.left(), middle), shadow);
    QCOMPARE(picture.pixel(border.right() - 1, middle), shadow);
    QCOMPARE(picture.pixel(border.width() / 2, border.bottom() - 1), shadow);
    QCOMPARE(picture.pixel(border.left() + 2, border.top()), shadow);
    QCOMPARE(picture.pixel(caption.right() + 3, border.top()), shadow);
    QVERIFY(picture.pixel(caption.left() + 1, border.top()) != shadow);
}

// Every caption label is as wide as its text in its own font (a bold face
// set after the label was made must not be cut).
void FramesTest::captionsHoldTheirText()
{
    QFETCH(int, frame);
    QGroupBox* box = frames_->all().at(frame).second;
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(label->objectName()));
    }
}

// The caption's measure follows a new title and a new font: the gap in the
// top line is what a frame made with them at once has.
void FramesTest::captionMeasuredAnewAfterChange()
{
    FrameBox box(QStringLiteral(u"情報"));
    const QRect first = box.captionRect();
    box.setTitle(QStringLiteral(u"アダプタ情報"));
    QFont larger = box.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    FrameBox longer(box.title());
    QVERIFY(box.captionRect().width() > first.width());
    QCOMPARE(box.captionRect(), longer.captionRect());
    box.setFont(larger);
    FrameBox madeLarger(box.title());
    madeLarger.setFont(larger);
    QVERIFY(box.captionRect().height() > first.height());
    QCOMPARE(box.captionRect(), madeLarger.captionRect());
    QCOMPARE(box.borderRect().top(), madeLarger.borderRect().top());
}

QTEST_MAIN(FramesTest)
#include "tst_frames.moc"
