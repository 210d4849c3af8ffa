// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter_list_binding.h"

#include "netstat/failure.h"

#include <QMessageBox>

#include <utility>

namespace ui {

namespace {

// The message of a refused first adapter query; empty for any other answer.
QString adapterErrorMessage(std::uint32_t answer)
{
    switch (answer) {
    case netstat::ERROR_NOT_SUPPORTED:
        return QStringLiteral(u"このバージョンのOSでこの機能はサポートされていません");
    case netstat::ERROR_INVALID_PARAMETER:
        return QStringLiteral(u"出力バッファへのアクセスが許可されていないか、パラメータが不正です");
    case netstat::ERROR_NO_DATA:
        return QStringLiteral(u"このコンピュータにはアダプタ情報が存在しません");
    default:
        return {};
    }
}

}  // namespace

AdapterListBinding::AdapterListBinding(ChoiceList& list, DetailWriter setDetailText, QWidget* messageParent)
    : list_(list), setDetailText_(std::move(setDetailText)), messageParent_(messageParent)
{
}

void AdapterListBinding::clearEntries() { list_.clear(); }

void AdapterListBinding::appendEntry(const QString& text) { list_.appendItem(text); }

void AdapterListBinding::selectEntry(int index)
{
    if (index < 0 || index >= list_.count())
        throw netstat::Failure(netstat::Failure::Kind::InvalidArgument, "no such list entry");
    list_.setCurrentIndex(index);  // cboIfName has no selection handler
}

QString AdapterListBinding::currentText() const { return list_.text(); }

void AdapterListBinding::setDetailText(int box, const QString& text)
{
    setDetailText_(box, text);
}

void AdapterListBinding::reportRefusal(std::uint32_t answer)
{
    const QString message = adapterErrorMessage(answer);
    if (message.isEmpty())
        return;
    // The dialog may still be hidden: the box stands on its own then.
    QWidget* parent = messageParent_ && messageParent_->isVisible() ? messageParent_ : nullptr;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velkaro"), message, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("adapterError"));
    box.exec();
}

}  // namespace ui
