// SPDX-License-Identifier: GPL-3.0-or-later
// Form2, the version box: the icon, the name and version, one line about the
// program and "OK". Created on its first show, destroyed by its close box.
#pragma once

#include <QDialog>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;

class Form2 : public QDialog {
    Q_OBJECT
public:
    // Creates the box with its controls and runs its load handler; not shown.
    explicit Form2(QWidget* parent = nullptr);

    QGroupBox* Frame1;
    QLabel* Picture1;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Command1;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void load();
};
