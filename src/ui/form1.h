// SPDX-License-Identifier: GPL-3.0-or-later
// Form1, the meter strip: two coloured columns (send left, receive right) with
// a bar, a value, a unit and a caption tile each, on a black background that
// the colour key cuts away; dragged with the left button, menu on the right one.
//
// The object exists from start-up on; its load step runs the first time start-up
// touches the window (a position, a unit label), as the settings file and the
// dialog's start-up expect. Every setter below runs the load step first.
#pragma once

#include "app_state.h"
#include "meter/display.h"
#include "meter/tick.h"
#include "meter/way.h"
#include "scene.h"
#include "settings/config_file.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class Form2;
class fIfTable;

class Form1 : public QWidget, public settings::SettingsTarget, public wm::SceneSource {
    Q_OBJECT

    // One way's controls, top to bottom: its bar, value, unit and caption tile.
    struct Column {
        QWidget* bar = nullptr;
        QLabel* value = nullptr;
        QLabel* unit = nullptr;
        QLabel* caption = nullptr;
        int barLeft = 0;  // twips
        meter::Bar barTwips{9840, 150};  // as the tick left it; the design place before
    };
    // Declared before the controls' names below, which refer to its members.
    meter::PerWay<Column> columns_;

public:
    // Ends the program with an exit code without closing any window.
    using EndProgram = std::function<void(int)>;

    // timer1 is the dialog's Timer1, started by the load step. configFolder
    // holds the settings file. By default the program ends through QCoreApplication::exit.
    Form1(AppState& state, fIfTable& dialog, QTimer& timer1, settings::ConfigFolder configFolder,
          EndProgram endProgram = {});
    ~Form1() override;

    // Reads the settings file into AppState and the window's position. Throws
    // settings::SettingsError; lines before a bad one keep their effect.
    void FileRead();
    // Writes the applied units and the window's real position. Throws
    // settings::SettingsError; the old file then keeps its content.
    void FileSave();

    // SettingsTarget: units go to AppState; a position loads and moves the window.
    void setSendUnit(const QString& unit) override;
    void setGetUnit(const QString& unit) override;
    void setWindowX(float twips) override;
    void setWindowY(float twips) override;

    bool isLoaded() const { return loaded_; }
    void ensureLoaded();

    // The window's real top-left corner in twips of the screen.
    QPointF positionTwips() const;
    // Loads the window and asks for its top-left corner at twips of the screen
    // as a place the user chose, so that the window manager keeps it (0, 0 too).
    void placeAt(const QPointF& twips);
    // True once a place was asked for (settings file, default place, drag);
    // false while the window manager is left to place the window.
    bool hasRequestedPlace() const { return testAttribute(Qt::WA_Moved); }
    // A way's unit text (getLabelUnit receive, sendLabelUnit send), value text
    // (Label1, Label2) and bar (Shape1, Shape2).
    void setUnitLabel(meter::Way way, const QString& unit);
    void setGetUnitLabel(const QString& unit) { setUnitLabel(meter::Way::Receive, unit); }
    void setSendUnitLabel(const QString& unit) { setUnitLabel(meter::Way::Send, unit); }
    void setValue(meter::Way way, const QString& text);
    void setBar(meter::Way way, const meter::Bar& bar);
    meter::Bar bar(meter::Way way) const { return columns_[way].barTwips; }
    meter::Bar receiveBar() const { return bar(meter::Way::Receive); }
    meter::Bar sendBar() const { return bar(meter::Way::Send); }
    // Brings the colour-key shape in step after a batch of the setters above;
    // does nothing when none of them changed anything.
    void contentChanged();
    void showMeter();
    void makeTopmost();
    // What the window paints itself, as items the X server can draw: its
    // black background and Line1's corner.
    bool describe(wm::Scene& scene, const QRect& box) const override;

    // The popup menu's commands.
    void settingsCommand();  // guarded: the dialog is shown whatever fails
    void versionCommand();
    void exitCommand();      // saves, tells the user when that failed, ends
    Form2* versionBox() const;

    // The controls by their names in the form, each a member of its way's column.
    QWidget*& Shape1 = columns_[meter::Way::Receive].bar;
    QWidget*& Shape2 = columns_[meter::Way::Send].bar;
    QLabel*& Label1 = columns_[meter::Way::Receive].value;
    QLabel*& Label2 = columns_[meter::Way::Send].value;
    QLabel*& Label3 = columns_[meter::Way::Receive].caption;
    QLabel*& Label4 = columns_[meter::Way::Send].caption;
    QLabel*& getLabelUnit = columns_[meter::Way::Receive].unit;
    QLabel*& sendLabelUnit = columns_[meter::Way::Send].unit;
    QMenu* mnMenu;
    QAction* mnConfig;
    QAction* mnbd1;
    QAction* mnVersion;
    QAction* mnbd2;
    QAction* mnEnd;

    // The last left press, twips of the window; 0 before the first one.
    float dragX = 0;
    float dragY = 0;

signals:
    // Each time the window is made topmost again (load, press, apply).
    void raisedToTop();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void moveToTwips(float left, float top);
    void setLabelText(QLabel* label, const QString& text);

    AppState& state_;
    fIfTable& dialog_;
    QTimer& timer1_;
    settings::ConfigFolder configFolder_;
    EndProgram endProgram_;
    bool loaded_ = false;
    QRegion dirty_;  // what changed since the last shape update, pixels
    bool contentDirty_ = false;  // a setter changed what the strip shows since the last shape
    QPointer<Form2> form2_;
};
