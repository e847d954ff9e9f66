#include "ui/serverwait.h"

#include "ui/forms.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// The small window; rejecting it (取消, Esc, its close button) asks to stop
// the wait, and it stays until the wait is over.
class WaitWindow : public QDialog {
public:
    explicit WaitWindow(bool& stopped) : QDialog(QApplication::activeWindow()), stopped_(stopped) {
        setObjectName(QStringLiteral("dlgServerWait"));
        setWindowTitle(appTitle());
        setWindowModality(Qt::ApplicationModal);
        label_ = new QLabel(QStringLiteral("正在等待数据库服务器…"), this);
        label_->setObjectName(QStringLiteral("lblWait"));
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0); // no end known: it moves to show the program is alive
        bar->setTextVisible(false);
        bar->setAccessibleName(label_->text());
        cancel_ = button(QStringLiteral("取消"), QStringLiteral("btnCancel"), this);
        connect(cancel_, &QPushButton::clicked, this, &WaitWindow::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label_);
        layout->addWidget(bar);
        layout->addLayout(rightAligned({cancel_}));
        setMinimumWidth(320);
    }

    void reject() override {
        if (stopped_)
            return;
        stopped_ = true;
        cancel_->setEnabled(false);
        label_->setText(QStringLiteral("正在取消…"));
    }

private:
    bool& stopped_;
    QLabel* label_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace

ServerWait::ServerWait(int showAfterMs) : showAfter_(showAfterMs) {}

ServerWait::~ServerWait() { done(); }

bool ServerWait::tick(int waitedMs) {
    if (waitedMs < showAfter_)
        return false;
    if (!shown_) {
        shown_ = true;
        stopped_ = false;
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        window_ = new WaitWindow(stopped_);
        window_->show();
    }
    // Keeps the window painting and its button answering; the window is
    // modal, so no other window takes input meanwhile.
    QApplication::processEvents();
    return stopped_;
}

void ServerWait::done() {
    if (!shown_)
        return;
    shown_ = false;
    delete window_.data();
    QGuiApplication::restoreOverrideCursor();
}

QDialog* ServerWait::window() const { return window_.data(); }

} // namespace ui
