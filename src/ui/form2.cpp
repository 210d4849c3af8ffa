// SPDX-License-Identifier: GPL-3.0-or-later
#include "form2.h"

#include "frame_box.h"
#include "twips.h"
#include "velkaro_version.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

using ui::twipsRect;

namespace {

// Places a label that sizes itself to its text, keeping its left edge and,
// when centred, the centre of its designed width.
void sizeToText(QLabel* label, const QRect& designed, bool centred)
{
    // When centred, the hint's half width is taken from the designed centre: a design at x 100,
    // 200 wide, has its centre at 199, so a 120 wide hint starts at 139. The height never drops
    // below the designed one.
    const QSize hint = label->sizeHint();
    const int left = centred ? designed.center().x() - hint.width() / 2 : designed.left();
    label->setGeometry(left, designed.top(), hint.width(), std::max(hint.height(), designed.height()));
}

}  // namespace

// Frame1 holds the other controls, so their positions count from its corner. load() comes last
// because it writes to Label1 and measures it with the bold font set here.
Form2::Form2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Closing destroys the object, while "OK" below only hides it; a pointer kept elsewhere has to
    // notice the destruction, as the QPointer in Form1 does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral(u"ﾊﾞｰｼﾞｮﾝ情報"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/velkaro-32.png")));
    setFixedSize(twipsRect(0, 0, 5310, 1545).size());

    Frame1 = new ui::FrameBox(QStringLiteral(u"ﾊﾞｰｼﾞｮﾝ情報"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(240, 240, 4815, 1095));

    Picture1 = new QLabel(Frame1);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(QPixmap(QStringLiteral(":/icons/velkaro-32.png")));
    Picture1->setGeometry(twipsRect(360, 360, 480, 480));
    Picture1->setAccessibleName(QStringLiteral("Velkaro"));

    Label1 = new QLabel(Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titleFont(QStringLiteral(u"ＭＳ Ｐゴシック"));
    titleFont.setPointSizeF(11.25);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Label2 = new QLabel(QStringLiteral(u"受信/送信モニタ"), Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    sizeToText(Label2, twipsRect(1320, 720, 1830, 180), false);

    Command1 = new QPushButton(QStringLiteral("OK"), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(3720, 600, 735, 375));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QWidget::hide);

    load();
}

void Form2::load()
{
    // The text has to be set before the sizing, which reads the label's size hint.
    Label1->setText(QStringLiteral("Velkaro ver" VELKARO_VERSION_BOX));
    sizeToText(Label1, twipsRect(1320, 240, 3165, 225), true);
}

void Form2::keyPressEvent(QKeyEvent* event)
{
    // "OK" is the only way the box hides itself; Esc is bound to nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog's own handler would reject the dialog on Esc. Accepting the event also keeps it
        // from travelling on to a parent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
