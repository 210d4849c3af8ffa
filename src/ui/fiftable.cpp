// SPDX-License-Identifier: GPL-3.0-or-later
#include "fiftable.h"

#include "form1.h"
#include "sized_label.h"
#include "twips.h"

#include "netstat/if_table.h"

#include <QAbstractItemModel>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

using namespace ui;

namespace {

// The range caption of a unit; the send list's "B" caption has no "で".
QString rangeCaption(const QString& unit, meter::Way way)
{
    if (unit == QLatin1String("B"))
        return way == meter::Way::Send ? QStringLiteral(u"(0B ～ 999Bグラフ表示)")
                                       : QStringLiteral(u"(0B ～ 999Bでグラフ表示)");
    return QStringLiteral(u"(0%1 ～ 999%1でグラフ表示)").arg(unit);
}

}  // namespace

fIfTable::fIfTable(netstat::IpHelper& ipHelper, AppState& state, Places places,
                   std::function<void(int)> endProgram)
    : QDialog(nullptr),
      ipHelper_(ipHelper),
      state_(state),
      places_(std::move(places)),
      tick_(ipHelper_, clock_)
{
    setObjectName(QStringLiteral("fIfTable"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral(u"通信詳細"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/velkaro-32.png")));
    setFixedSize(twipsRect(0, 0, 7020, 6570).size());
    buildStartupControls();
    adapterList_ = std::make_unique<AdapterListBinding>(
        *cboIfName, [this](int box, const QString& text) { setDetailText(std::size_t(box), text); }, this);
    // The table follows the links between refreshes; the adapter list does not.
    tableFollower_ = std::make_unique<InterfaceTableFollower>(ipHelper_, clock_, [this] { GetIfTableInfo(); });

    // Enabled from creation but idle: Form1's load step gives it its interval.
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &fIfTable::tick);
    for (const meter::Way way : meter::kWays)
        connect(columns_[way].list, &ChoiceList::selectionMade, this, [this, way] { unitChosen(way); });
    for (ChoiceList* list : {cboIfName, Combo1, Combo2})
        watchForChanges(list);

    // Held open from here on, so that a rename of the folder loses nothing.
    form1_ = std::make_unique<Form1>(state_, *this, Timer1, settings::ConfigFolder(places_.configDirectory),
                                     std::move(endProgram));
}

fIfTable::~fIfTable()
{
    Timer1.stop();
    form1_.reset();
}

void fIfTable::GetAdaptInfo() { netstat::GetAdaptInfo(ipHelper_, adaptInfo_, *adapterList_, state_.ifName); }

void fIfTable::GetIfTableInfo()
{
    netstat::GetIfTableInfo(ipHelper_, ifRows_);
    tick_.tableChanged();  // ifRows_ changes nowhere else
}

void fIfTable::unitChosen(meter::Way way)
{
    const QString unit = columns_[way].list->text();
    if (!meter::unitDivisor(unit))
        return;
    setRangeCaption(way, rangeCaption(unit, way));
    form1_->setUnitLabel(way, unit);
    form1_->contentChanged();
}

void fIfTable::apply()
{
    try {
        state_.getUnit = Combo1->text();
        state_.sendUnit = Combo2->text();
        state_.ifName = cboIfName->text();
        form1_->setSendUnitLabel(state_.sendUnit);
        form1_->setGetUnitLabel(state_.getUnit);
        form1_->contentChanged();
        form1_->FileSave();
    } catch (const std::exception&) {
        // The tail runs whatever failed; the file keeps its old content.
    }
    hide();
    form1_->makeTopmost();
}

void fIfTable::cancel()
{
    try {
        cboIfName->setText(state_.ifName);
        Combo1->setText(state_.getUnit);
        Combo2->setText(state_.sendUnit);
    } catch (const std::exception&) {
        // Lists not reached keep the user's choice until the dialog opens again.
    }
    hide();
}

void fIfTable::refresh()
{
    for (const meter::Way way : meter::kWays) {
        form1_->setValue(way, QString());
        setValueText(way, QString());
    }
    form1_->contentChanged();
    GetAdaptInfo();
    GetIfTableInfo();
}

void fIfTable::watchForChanges(ChoiceList* list)
{
    // Every change of a list's selection or items passes one of these; the
    // lists keep the model they were made with.
    const auto changed = [this] { live_.reset(); };
    connect(list, &QComboBox::currentIndexChanged, this, changed);
    const QAbstractItemModel* model = list->model();
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
}

const meter::LiveSettings& fIfTable::liveSettings()
{
    if (!live_)
        live_ = meter::LiveSettings{cboIfName->text(), cboIfName->currentIndex(), Combo1->text(), Combo2->text()};
    return *live_;
}

void fIfTable::tick()
{
    const meter::TickResult result =
        tick_.run(ifRows_, adaptInfo_, liveSettings(), state_.prevGetBytes, state_.prevSendBytes);
    applyTick(result);
    tableFollower_->afterTick(result);
}

void fIfTable::applyTick(const meter::TickResult& r)
{
    using meter::TickStep;
    // A box is rewritten when it differs, so typing is undone within a second;
    // the same text again would only reset its cursor.
    if (r.ran(TickStep::Details)) {
        for (std::size_t i = 0; i < Text1.size(); ++i) {
            if (!Text1[i])
                held_.details[i] = r.details[i];
            else if (Text1[i]->text() != r.details[i])
                Text1[i]->setText(r.details[i]);
        }
    }
    for (const meter::Way way : meter::kWays) {
        const meter::WayResult& w = r[way];
        const meter::WaySteps steps = meter::waySteps(way);
        if (r.ran(TickStep::CounterTexts))
            columns_[way].counter->setText(w.counterText);
        if (r.ran(steps.text)) {
            form1_->setValue(way, w.valueText);
            setValueText(way, w.valueText);
        }
        if (r.ran(steps.bar))
            form1_->setBar(way, w.bar);
    }
    r.keepPreviousCounts(state_.prevGetBytes, state_.prevSendBytes);
    // Shape before repaint: the strip's X shape must never lag its content.
    form1_->contentChanged();
}

void fIfTable::setDetailText(std::size_t box, const QString& text)
{
    if (QLineEdit* edit = Text1.at(box))
        edit->setText(text);
    else
        held_.details[box] = text;
}

void fIfTable::setValueText(meter::Way way, const QString& text)
{
    if (QLabel* label = columns_[way].value)
        setSizedText(label, text);
    else
        held_.values[way] = text;
}

void fIfTable::setRangeCaption(meter::Way way, const QString& text)
{
    if (QLabel* label = columns_[way].range)
        setSizedText(label, text);
    else
        held_.ranges[way] = text;
}

void fIfTable::setVisible(bool visible)
{
    // Children made while the dialog shows would stay hidden: build them first.
    if (visible)
        buildShownControls();
    QDialog::setVisible(visible);
}

void fIfTable::closeEvent(QCloseEvent* event)
{
    // The window system's close request is the user's (close box, Alt+F4): it
    // only hides. A close the program itself asks for goes ahead.
    if (event->spontaneous()) {
        event->ignore();
        hide();
    } else {
        QDialog::closeEvent(event);
    }
}

void fIfTable::showEvent(QShowEvent* event)
{
    // The first show starts at the head of the tab order; later shows keep
    // the control the user left.
    if (!focusWidget())
        Combo1->setFocus(Qt::OtherFocusReason);
    fitPendingLabels(this);
    QDialog::showEvent(event);
}

void fIfTable::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();  // not bound to "キャンセル"
        return;
    }
    QDialog::keyPressEvent(event);
}
