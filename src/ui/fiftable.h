// SPDX-License-Identifier: GPL-3.0-or-later
// fIfTable, the settings-and-details dialog: the first window of the program.
// Its load handler is the start-up sequence; it owns Timer1, the record arrays
// and the three lists the tick reads as the live settings, and the meter strip.
//
// Most sessions never open the dialog, so what only a shown dialog needs (the
// frames, captions, detail boxes, value labels and buttons: fonts, glyphs and
// text layout) is built just before its first show. Until then the tick's and
// the handlers' texts for those controls are held as strings.
#pragma once

#include "adapter_list_binding.h"
#include "app_state.h"
#include "choice_list.h"
#include "instance_lock.h"
#include "interface_table_follower.h"
#include "meter/clock.h"
#include "meter/tick.h"
#include "meter/way.h"
#include "netstat/ip_helper.h"
#include "netstat/records.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Form1;

class fIfTable : public QDialog {
    Q_OBJECT

    // One way's controls: its unit list, the value and range caption built
    // before the first show (null until then), the hidden counter label.
    struct Column {
        ui::ChoiceList* list = nullptr;
        QLabel* value = nullptr;
        QLabel* range = nullptr;
        QLabel* counter = nullptr;
    };
    // Declared before the controls' names below, which refer to its members.
    meter::PerWay<Column> columns_;

public:
    // Where start-up looks: the folder of config.ini and the instance lock file.
    struct Places {
        QString configDirectory;
        QString lockPath;
    };
    enum class Startup {
        Running,        // the meter strip is shown, the dialog hidden
        OtherInstance,  // another instance runs: nothing was read or shown; end the process
        StoppedEarly,   // a step failed: strip and dialog are shown for the user to mend
    };

    // The IP helper and AppState outlive the dialog. endProgram goes to Form1's
    // exit command (tests end nothing); by default QCoreApplication::exit.
    fIfTable(netstat::IpHelper& ipHelper, AppState& state, Places places,
             std::function<void(int)> endProgram = {});
    ~fIfTable() override;

    // The load handler: the start-up sequence under one guard. Never throws.
    Startup Load();
    // The step the last start-up stopped at (0 when it ran through or did not run).
    int startupStoppedAt() const { return stoppedAt_; }

    // Reloads the adapter list and selects its first entry (sets ifName).
    // Throws netstat::Failure as netstat::GetAdaptInfo does.
    void GetAdaptInfo();

    // Builds the controls only a shown dialog needs and writes the held texts
    // into them; the first show calls it, later calls do nothing. Until then
    // Frame1, Frame2, Command1 to Command3, Text1, Label1 to Label6, getValue
    // and sendValue are null; the lists, the counter labels and Timer1 exist
    // from construction.
    void buildShownControls();
    bool shownControlsBuilt() const { return Frame2 != nullptr; }

    Form1& meter() { return *form1_; }
    const ui::InterfaceTableFollower& tableFollower() const { return *tableFollower_; }
    const std::vector<netstat::MIB_IFROW>& ifRows() const { return ifRows_; }
    const std::vector<netstat::IP_ADAPTER_INFO>& adaptInfo() const { return adaptInfo_; }

    // Handlers. apply and cancel are guarded with their tails; refresh passes
    // netstat::Failure on; the tick never throws.
    void apply();
    void cancel();
    void refresh();
    void tick();
    // The unit list's selection handler: its range caption and the strip's unit label.
    void unitChosen(meter::Way way);

    // Built before the first show (buildShownControls), null until then.
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    std::array<QLineEdit*, netstat::kDetailBoxes> Text1{};
    std::array<QLabel*, 10> Label1{};
    std::array<QLabel*, 2> Label2{};  // only element 1 exists
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel*& Label5 = columns_[meter::Way::Receive].range;
    QLabel*& Label6 = columns_[meter::Way::Send].range;
    QLabel*& getValue = columns_[meter::Way::Receive].value;
    QLabel*& sendValue = columns_[meter::Way::Send].value;

    // From construction on: what the tick reads and writes every second.
    QLabel*& sendLabel = columns_[meter::Way::Send].counter;
    QLabel*& getLabel = columns_[meter::Way::Receive].counter;
    QTimer Timer1;
    ui::ChoiceList* cboIfName;
    ui::ChoiceList*& Combo1 = columns_[meter::Way::Receive].list;
    ui::ChoiceList*& Combo2 = columns_[meter::Way::Send].list;

    // Builds the shown controls first when visible, so that they show with it.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildStartupControls();
    void buildFrame2();
    void buildFrame1();
    void buildButtons();
    void setTabOrder();
    void runStartupSteps(int& step);
    void recoverFromEarlyStop(int step);
    void GetIfTableInfo();
    void applyTick(const meter::TickResult& result);
    // The lists' texts as the tick reads them, read again only after a list changed.
    const meter::LiveSettings& liveSettings();
    void watchForChanges(ui::ChoiceList* list);
    // Write a built control, or hold the text for it until it is built.
    void setDetailText(std::size_t box, const QString& text);
    void setValueText(meter::Way way, const QString& text);
    void setRangeCaption(meter::Way way, const QString& text);

    netstat::IpHelper& ipHelper_;
    AppState& state_;
    Places places_;
    meter::SteadyClock clock_;
    meter::Tick tick_;
    ui::InstanceLock lock_;
    std::vector<netstat::MIB_IFROW> ifRows_;
    std::vector<netstat::IP_ADAPTER_INFO> adaptInfo_;
    std::unique_ptr<ui::AdapterListBinding> adapterList_;
    std::unique_ptr<ui::InterfaceTableFollower> tableFollower_;
    std::unique_ptr<Form1> form1_;
    int stoppedAt_ = 0;
    std::optional<meter::LiveSettings> live_;  // empty once a list changed

    // The texts of the controls not built yet, as the tick and handlers left them.
    struct HeldTexts {
        std::array<QString, netstat::kDetailBoxes> details;
        meter::PerWay<QString> values;  // getValue, sendValue
        meter::PerWay<QString> ranges{{QStringLiteral(u"・"), QStringLiteral(u"・")}};  // Label5, Label6
    };
    HeldTexts held_;
};
