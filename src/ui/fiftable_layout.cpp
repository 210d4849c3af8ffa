// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's controls, placed as designed (twips converted at the boundary).
#include "fiftable.h"

#include "frame_box.h"
#include "sized_label.h"
#include "twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>
#include <iterator>

using namespace ui;

namespace {

// The QRect only carries four twips numbers, left, top, width and height, and must not be used as
// pixels before twipsRect has converted it. Vertical centring is added to whatever alignment the
// caller asks for.
QLabel* makeCaption(QWidget* parent, const QString& name, const QString& text, const QRect& twips,
                    Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(alignment | Qt::AlignVCenter);
    makeSizedToText(label, twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    return label;
}

// The buttons share one row and one size, so a caller chooses only the left edge, in twips.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int left)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(twipsRect(left, 6000, 1215, 375));
    return button;
}

ChoiceList* makeUnitList(QWidget* parent, const char* name, int top)
{
    auto* list = new ChoiceList(parent);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(twipsRect(1680, top, 735, 300));
    for (const meter::Unit& unit : meter::kUnits)
        list->appendItem(QString::fromUtf16(unit.text));
    return list;
}

// A way's row in Frame1 and its hidden counter label on the dialog, twips.
struct UnitRowDesign {
    meter::Way way;
    const char* listName;
    int listTop;
    const char* valueName;
    const char* rangeName;
    int top;  // of the value and the range caption
    const char* counterName;
    int counterLeft;
};
const UnitRowDesign kUnitRows[] = {
    {meter::Way::Receive, "Combo1", 240, "getValue", "Label5", 315, "getLabel", 3000},
    {meter::Way::Send, "Combo2", 720, "sendValue", "Label6", 795, "sendLabel", 1800},
};

QFont directionFont()
{
    // 9.75 points are 13 pixels at 96 dpi (9.75 * 96 / 72).
    QFont font(QStringLiteral(u"ＭＳ Ｐゴシック"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    return font;
}

// One detail line of Frame2; left and width are in twips and place the caption, not the box. The
// label numbers do not follow the row order: row 1 has label 2 and row 6 has label 9. Label 1 is
// absent because buildFrame1 makes it.
struct DetailRow {
    int label;  // index in the Label1 array
    const char16_t* caption;
    int left;
    int width;
};

// Text1(i) is beside DETAIL_ROWS[i].
const DetailRow kDetailRows[netstat::kDetailBoxes] = {
    {0, u"アダプタ アドレス :", 1080, 1380},       {2, u"IP アドレス :", 1560, 900},
    {3, u"サブネット マスク :", 1080, 1395},       {4, u"デフォルト ゲートウェイ :", 600, 1860},
    {5, u"DHCP サーバー :", 1125, 1335},           {6, u"プライマリ WINS サーバー :", 360, 2100},
    {9, u"セカンダリ WINS サーバー :", 360, 2100}, {7, u"リース取得日 :", 1350, 1110},
    {8, u"リース期限 :", 1530, 930},
};

}  // namespace

// The lists stand on the dialog until their frames are built; their geometry
// is already the one they have inside the frames.
void fIfTable::buildStartupControls()
{
    cboIfName = new ChoiceList(this);
    cboIfName->setObjectName(QStringLiteral("cboIfName"));
    cboIfName->setGeometry(twipsRect(2640, 240, 3495, 300));
    for (const UnitRowDesign& row : kUnitRows)
        columns_[row.way].list = makeUnitList(this, row.listName, row.listTop);

    // The form has the send counter first.
    for (auto row = std::rbegin(kUnitRows); row != std::rend(kUnitRows); ++row) {
        auto* counter = new QLabel(this);
        counter->setObjectName(QLatin1String(row->counterName));
        counter->setGeometry(twipsRect(row->counterLeft, 6000, 975, 255));
        // Plain digits: no markup to look for in a text written every second.
        counter->setTextFormat(Qt::PlainText);
        counter->setVisible(false);
        columns_[row->way].counter = counter;
    }
}

void fIfTable::buildShownControls()
{
    // Frame2 doubles as the built flag and is the first control made below.
    if (shownControlsBuilt())
        return;
    Frame2 = new FrameBox(QStringLiteral(u"アダプタ情報"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(twipsRect(240, 240, 6495, 4095));
    Frame1 = new FrameBox(QStringLiteral(u"通信監視 / グラフ表示設定"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(240, 4560, 6495, 1215));
    buildFrame2();
    buildFrame1();
    buildButtons();
    // The children in their designed order, the hidden counter labels last,
    // as a screen reader walks them.
    sendLabel->raise();
    getLabel->raise();
    // Needs every control of the chain to exist, so it follows the three builders.
    setTabOrder();
    // The builders have copied the held texts into the controls, and from now on the setters find
    // non-null pointers and write there directly.
    held_ = {};
}

void fIfTable::buildFrame2()
{
    cboIfName->setParent(Frame2);
    for (int i = 0; i < netstat::kDetailBoxes; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // The rows are evenly 360 twips apart: row 0 at 600, row 6 at 2760, then 3120 and 3480
        // carry on the same step.
        const int top = i < 7 ? 600 + 360 * i : (i == 7 ? 3120 : 3480);
        auto* box = new QLineEdit(Frame2);
        box->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        box->setGeometry(twipsRect(2640, top, i < 7 ? 2295 : 3015, 300));
        // The box takes the button colour as its background but stays editable; a tick that
        // delivers details overwrites what was typed.
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        box->setPalette(palette);
        box->setText(held_.details[index]);
        Text1[index] = box;

        const DetailRow& row = kDetailRows[i];
        // A caption 180 high, set 60 below the top of a box 300 high, shares its centre: for row 0
        // both lie at 750.
        QLabel* label = makeCaption(Frame2, QStringLiteral("Label1(%1)").arg(row.label),
                                    QString::fromUtf16(row.caption), QRect(row.left, top + 60, row.width, 180),
                                    Qt::AlignRight);
        label->setBuddy(box);
        // Stored by label number, not by row: row 1 fills Label1[2].
        Label1[static_cast<std::size_t>(row.label)] = label;
    }
}

void fIfTable::buildFrame1()
{
    Label1[1] = makeCaption(Frame1, QStringLiteral("Label1(1)"), QStringLiteral(u"受信"), {240, 315, 420, 195});
    Label3 = makeCaption(Frame1, QStringLiteral("Label3"), QStringLiteral(u"送信"), {240, 800, 420, 195});
    for (QLabel* direction : {Label1[1], Label3}) {
        direction->setFont(directionFont());
        QPalette palette = direction->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        direction->setPalette(palette);
        // Made in the dialog's font: the bold face needs a wider box.
        refitToText(direction);
    }
    for (const UnitRowDesign& row : kUnitRows) {
        QLabel* value = makeCaption(Frame1, QLatin1String(row.valueName), held_.values[row.way],
                                    {1440, row.top, 60, 180}, Qt::AlignRight);
        // Filled with the window colour the frame shows behind it, so a new
        // value every second repaints the label alone, not the frame and its
        // caption under it.
        value->setAutoFillBackground(true);
        columns_[row.way].value = value;
    }
    for (const UnitRowDesign& row : kUnitRows)
        columns_[row.way].list->setParent(Frame1);
    Label1[1]->setBuddy(Combo1);
    Label3->setBuddy(Combo2);
    Label2[1] = makeCaption(Frame1, QStringLiteral("Label2(1)"), QStringLiteral(u"/秒\u3000"), {2520, 315, 390, 180});
    Label4 = makeCaption(Frame1, QStringLiteral("Label4"), QStringLiteral(u"/秒"), {2520, 795, 270, 180});
    for (const UnitRowDesign& row : kUnitRows) {
        columns_[row.way].range =
            makeCaption(Frame1, QLatin1String(row.rangeName), held_.ranges[row.way], {3000, row.top, 90, 180});
    }
}

void fIfTable::buildButtons()
{
    Command3 = makeButton(this, "Command3", QStringLiteral(u"更新"), 240);
    Command1 = makeButton(this, "Command1", QStringLiteral(u"設定"), 4080);
    Command2 = makeButton(this, "Command2", QStringLiteral(u"キャンセル"), 5520);
    // Enter in a list or detail box then presses this button.
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &fIfTable::apply);
    connect(Command2, &QPushButton::clicked, this, &fIfTable::cancel);
    // refresh lets netstat::Failure through, and an exception must not leave a slot into Qt's
    // event loop.
    connect(Command3, &QPushButton::clicked, this, [this] {
        try {
            refresh();
        } catch (const std::exception&) {
            // The load stopped part way; the lists show what it got, the next refresh starts afresh.
        }
    });
}

void fIfTable::setTabOrder()
{
    // Starts with Combo1, which showEvent focuses on the first show. Command3 sits between the
    // first two detail boxes, so this is not the order on screen.
    const QList<QWidget*> order{Combo1, Combo2, Command1, Command2, cboIfName, Text1[0], Command3,
                                Text1[1], Text1[2], Text1[3], Text1[4], Text1[5], Text1[6], Text1[7], Text1[8]};
    // Each call links one neighbouring pair, so the pairs must run from front to back to form a
    // single chain.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
