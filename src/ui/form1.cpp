// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"

#include "fiftable.h"
#include "form2.h"
#include "meter_mouse.h"
#include "strip_placement.h"
#include "twips.h"
#include "glyph_label.h"
#include "ink.h"
#include "window_manager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <exception>
#include <map>
#include <tuple>

using namespace ui;

namespace {

constexpr std::uint32_t kRed = 0x000000FF;
constexpr std::uint32_t kBlue = 0x00FF0000;
constexpr std::uint32_t kBlack = 0x00000000;
constexpr std::uint32_t kOrange = 0x000080FF;
constexpr int kBarWidth = 200;

// A way's column as the form lays it out. Its rows stand on its caption tile:
// value, unit and tile 150 twips apart, 165 high; the bar is centred above.
struct ColumnDesign {
    meter::Way way;
    QRect tile;  // twips
    std::uint32_t colour;
    std::uint32_t tileColour;
    const char16_t* caption;
    const char* barName;
    const char* valueName;
    const char* unitName;
    const char* captionName;
};

// In the form's order, which is the order a screen reader walks: send first.
const ColumnDesign kColumnDesigns[] = {
    {meter::Way::Send, kSendTileTwips, kRed, 0x00C0C0FF, u"送信", "Shape2", "Label2", "sendLabelUnit", "Label4"},
    {meter::Way::Receive, kReceiveTileTwips, kBlue, 0x00FFFFC0, u"受信", "Shape1", "Label1", "getLabelUnit",
     "Label3"},
};

int barLeftOf(const QRect& tile) { return tile.x() + (tile.width() - kBarWidth) / 2; }

// A label of the strip draws its glyphs itself (glyph_label.h). It takes the
// presses on its pixels and keeps them: it has no handler, so the window is
// neither raised nor dragged nor given a menu.
QLabel* makeLabel(QWidget* parent, const char* name, const QRect& twips, std::uint32_t background,
                  std::uint32_t textColour, const QString& family, const QString& text = {})
{
    auto* label = new GlyphLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    // Fixed, as the form lays it out: a new text then asks the window for no
    // layout pass, so a tick posts no event and wakes the loop only once.
    label->setFixedSize(label->size());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_NoMousePropagation);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, bgrColor(background));
    palette.setColor(QPalette::WindowText, bgrColor(textColour));
    label->setPalette(palette);
    QFont font(family);
    font.setPointSizeF(8.25);
    font.setWeight(QFont::Normal);
    // Whole pixels: no dark fringe is left around the text once the colour
    // key cuts the black, and the X server can draw the glyphs itself.
    font.setStyleStrategy(QFont::NoAntialias);
    label->setFont(font);
    return label;
}

// A bar is a filled rectangle; presses on it go to the window under it.
QWidget* makeBar(QWidget* parent, const char* name, int left, const meter::Bar& place, std::uint32_t fill)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, bgrColor(fill));
    bar->setPalette(palette);
    bar->setGeometry(twipsRect(left, place.top, kBarWidth, place.height));
    return bar;
}

// Line1: a 10-pixel orange diagonal mostly outside the window, so only a
// triangle in the bottom-right corner shows. Its pixels at a scale, drawn
// once: the server fills them, Qt paints them, the shape takes them.
const QLineF kLine1(QPointF(1080.0 / kTwipsPerPixel, 10440.0 / kTwipsPerPixel),
                    QPointF(840.0 / kTwipsPerPixel, 10680.0 / kTwipsPerPixel));

QRectF line1Reach()
{
    const qreal reach = 5 + 1;  // half the pen, and a pixel to spare
    return QRectF(kLine1.p1(), kLine1.p2()).normalized().adjusted(-reach, -reach, reach, reach);
}

const wm::Ink& line1Ink(const QSize& window, qreal scale)
{
    static std::map<std::tuple<qint64, int, int>, wm::Ink> inks;
    const auto key = std::make_tuple(qint64(std::llround(scale * 1000)), window.width(), window.height());
    auto found = inks.find(key);
    if (found != inks.end())
        return found->second;
    const QRect device = wm::Scene::toDevice(QRect(QPoint(), window), scale);
    const QRect area = wm::Scene::toDevice(line1Reach().toAlignedRect(), scale) & device;
    wm::Ink ink = wm::rasterInk(area, [scale](QPainter& painter) {
        painter.scale(scale, scale);
        painter.setPen(QPen(bgrColor(kOrange), 10, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(kLine1);
    });
    return inks.emplace(key, std::move(ink)).first->second;
}

void placeBar(QWidget* bar, int left, const meter::Bar& twips)
{
    bar->setGeometry(twipsRect(left, twips.top, kBarWidth, twips.height));
}

// The popup menu's items are chosen with the left button only. Qt takes the
// release of any button over an item, so the right press that opened the
// menu, let go over "終了", would end the program.
class LeftButtonChoice : public QObject {
public:
    explicit LeftButtonChoice(QMenu* menu) : QObject(menu), menu_(menu) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != menu_ || event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto* release = static_cast<QMouseEvent*>(event);
        return release->button() != Qt::LeftButton && menu_->actionAt(release->position().toPoint());
    }

private:
    QMenu* menu_;
};

}  // namespace

Form1::Form1(AppState& state, fIfTable& dialog, QTimer& timer1, settings::ConfigFolder configFolder,
             EndProgram endProgram)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint),
      state_(state),
      dialog_(dialog),
      timer1_(timer1),
      configFolder_(std::move(configFolder)),
      endProgram_(endProgram ? std::move(endProgram) : EndProgram([](int code) { QCoreApplication::exit(code); }))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velkaro"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/velkaro-32.png")));
    setFixedSize(twipsRect(kStripTwips.x(), kStripTwips.y(), kStripTwips.width(), kStripTwips.height()).size());
    setAutoFillBackground(true);
    buildControls();
    buildMenu();
}

Form1::~Form1() { delete form2_.data(); }

Form2* Form1::versionBox() const { return form2_.data(); }

void Form1::buildControls()
{
    const QString mincho = QStringLiteral(u"ＭＳ Ｐ明朝");
    const QString gothic = QStringLiteral(u"ＭＳ ゴシック");
    const QString pGothic = QStringLiteral(u"ＭＳ Ｐゴシック");
    for (const ColumnDesign& design : kColumnDesigns) {
        Column& column = columns_[design.way];
        const QRect& tile = design.tile;
        column.barLeft = barLeftOf(tile);
        column.bar = makeBar(this, design.barName, column.barLeft, column.barTwips, design.colour);
        column.value = makeLabel(this, design.valueName, tile.translated(0, -300), kBlack, design.colour, mincho);
        column.unit = makeLabel(this, design.unitName, tile.translated(0, -150), kBlack, design.colour, gothic);
        column.caption = makeLabel(this, design.captionName, tile, design.tileColour, design.colour, pGothic,
                                   QString::fromUtf16(design.caption));
    }
}

void Form1::buildMenu()
{
    mnMenu = new QMenu(QStringLiteral(u"メニュー"), this);
    mnMenu->setObjectName(QStringLiteral("mnMenu"));
    mnMenu->installEventFilter(new LeftButtonChoice(mnMenu));
    mnConfig = mnMenu->addAction(QStringLiteral(u"設定(&C)..."));
    mnbd1 = mnMenu->addSeparator();
    mnVersion = mnMenu->addAction(QStringLiteral(u"ﾊﾞｰｼﾞｮﾝ情報(&V)..."));
    mnbd2 = mnMenu->addSeparator();
    mnEnd = mnMenu->addAction(QStringLiteral(u"終了(&X)"));
    mnConfig->setObjectName(QStringLiteral("mnConfig"));
    mnbd1->setObjectName(QStringLiteral("mnbd1"));
    mnVersion->setObjectName(QStringLiteral("mnVersion"));
    mnbd2->setObjectName(QStringLiteral("mnbd2"));
    mnEnd->setObjectName(QStringLiteral("mnEnd"));
    connect(mnConfig, &QAction::triggered, this, &Form1::settingsCommand);
    connect(mnVersion, &QAction::triggered, this, &Form1::versionCommand);
    connect(mnEnd, &QAction::triggered, this, &Form1::exitCommand);
}

void Form1::ensureLoaded()
{
    if (loaded_)
        return;
    loaded_ = true;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    winId();
    wm::setSkipTaskbar(this);  // on the created window, before it is first mapped
    wm::SetWindowLongW(this, wm::GWL_EXSTYLE, wm::WS_EX_LAYERED);
    wm::SetLayeredWindowAttributes(this, 0, 0, wm::LWA_COLORKEY);
    makeTopmost();
    sendLabelUnit->setText(state_.sendUnit);
    getLabelUnit->setText(state_.getUnit);
    dirty_ = rect();
    contentDirty_ = true;
    contentChanged();
    timer1_.start(1000);
}

void Form1::FileRead() { settings::FileRead(configFolder_, settings::kConfigFileName, *this); }

void Form1::FileSave()
{
    const QPointF place = positionTwips();
    settings::FileSave(configFolder_, settings::kConfigFileName, {state_.sendUnit, state_.getUnit, float(place.x()), float(place.y())});
}

void Form1::setSendUnit(const QString& unit) { state_.sendUnit = unit; }
void Form1::setGetUnit(const QString& unit) { state_.getUnit = unit; }

void Form1::setWindowX(float twips)
{
    ensureLoaded();
    moveToTwips(twips, float(positionTwips().y()));
}

void Form1::setWindowY(float twips)
{
    ensureLoaded();
    moveToTwips(float(positionTwips().x()), twips);
}

void Form1::placeAt(const QPointF& twips)
{
    ensureLoaded();
    moveToTwips(float(twips.x()), float(twips.y()));
}

void Form1::moveToTwips(float left, float top)
{
    wm::moveWindow(this, QPoint(twipsToPixels(left), twipsToPixels(top)));
}

QPointF Form1::positionTwips() const { return pointToTwips(wm::windowPosition(*this)); }

void Form1::setLabelText(QLabel* label, const QString& text)
{
    ensureLoaded();
    if (label->text() == text)
        return;
    label->setText(text);
    dirty_ += label->geometry();
    contentDirty_ = true;
}

void Form1::setUnitLabel(meter::Way way, const QString& unit) { setLabelText(columns_[way].unit, unit); }
void Form1::setValue(meter::Way way, const QString& text) { setLabelText(columns_[way].value, text); }

void Form1::setBar(meter::Way way, const meter::Bar& bar)
{
    ensureLoaded();
    Column& column = columns_[way];
    if (bar == column.barTwips)
        return;
    column.barTwips = bar;
    const QRect before = column.bar->geometry();
    placeBar(column.bar, column.barLeft, bar);
    dirty_ += QRegion(before) ^ QRegion(column.bar->geometry());
    contentDirty_ = true;
}

void Form1::contentChanged()
{
    // An idle link shows the same texts second after second: no render then.
    if (!loaded_ || !contentDirty_)
        return;
    contentDirty_ = false;
    // A tick redraws a label or two and the bars' edges: only those are
    // rendered and scanned again. Nothing recorded means the whole window.
    if (dirty_.isEmpty() || dirty_ == QRegion(rect()))
        wm::updateColorKeyShape(this);
    else
        wm::updateColorKeyShape(this, dirty_);
    dirty_ = QRegion();
}

void Form1::showMeter()
{
    ensureLoaded();
    show();
    // Children draw only once the window is shown: the shape made before lacks them.
    dirty_ = rect();
    contentDirty_ = true;
    contentChanged();
}

void Form1::makeTopmost()
{
    wm::SetWindowPos(this, wm::HWND_TOPMOST, 0, 0, 0, 0, wm::SWP_NOMOVE | wm::SWP_NOSIZE);
    emit raisedToTop();
}

void Form1::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    makeTopmost();
    const int button = buttonCode(event->button());
    if (button == kLeftButton) {
        const QPointF pressed = pointToTwips(event->position());
        dragX = float(pressed.x());
        dragY = float(pressed.y());
    } else if (button == kRightButton) {
        mnMenu->popup(event->globalPosition().toPoint());
    }
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (buttonSum(event->buttons()) != kLeftButton)
        return;
    // The pointer is taken from its place on the screen, against where the
    // window stands now. The event's window-relative place was reckoned by the
    // server against where the window stood when the event was made: a move
    // the window manager applied since then would count twice, and the strip
    // would run ahead of the hand.
    const QPointF window = positionTwips();
    const QPointF pointer = pointToTwips(event->globalPosition()) - window;
    const QPointF target = dragTarget(window, pointer, dragX, dragY);
    moveToTwips(float(target.x()), float(target.y()));
}

void Form1::paintEvent(QPaintEvent* event)
{
    if (!event->region().intersects(line1Reach().toAlignedRect()))
        return;  // a tick repaints the bars and labels, not the corner
    QPainter painter(this);
    const qreal scale = wm::paintInWindowPixels(painter, *this);
    wm::paintInk(painter, line1Ink(size(), scale), QPoint(), wm::Scene::toDevice(rect(), scale), bgrColor(kOrange));
}

bool Form1::describe(wm::Scene& scene, const QRect& box) const
{
    if (autoFillBackground())
        scene.fill(box, palette().color(backgroundRole()).rgb());
    scene.ink(line1Ink(size(), scene.scale()), QPoint(), box, bgrColor(kOrange).rgb());
    return true;
}

void Form1::closeEvent(QCloseEvent* event)
{
    // The strip is the program's only way to its menu: a window manager's close
    // request (Alt+F4) would leave it running with no window, so it stays.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}

void Form1::settingsCommand()
{
    try {
        dialog_.Combo1->setText(state_.getUnit);
        dialog_.Combo2->setText(state_.sendUnit);
        dialog_.cboIfName->setText(state_.ifName);
    } catch (const std::exception&) {
        // The dialog opens in every case; lists not reached keep their selection.
    }
    dialog_.setWindowState(dialog_.windowState() & ~Qt::WindowMinimized);
    dialog_.show();
    dialog_.raise();
    dialog_.activateWindow();
}

void Form1::versionCommand()
{
    if (!form2_)
        form2_ = new Form2;
    // A window manager may let the user minimise it despite its hints.
    form2_->setWindowState(form2_->windowState() & ~Qt::WindowMinimized);
    form2_->show();
    form2_->raise();
    form2_->activateWindow();
}

void Form1::exitCommand()
{
    try {
        FileSave();
    } catch (const settings::SettingsError&) {
        // Japanese has no spaces to wrap at: the lines end where a reader pauses.
        QMessageBox::critical(nullptr, QStringLiteral("Velkaro"),
                              QStringLiteral(u"設定ファイル config.ini を保存できませんでした。\n"
                                             u"今回の単位と位置は保存されずに終了します。"));
    }
    endProgram_(0);
}
