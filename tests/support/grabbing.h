#pragma once

#include "ui/prompter.h"

#include <QMessageBox>
#include <QString>

namespace testing_support {

// Shows each message as the program does and grabs it into a picture.
class GrabbingPrompter : public ui::Prompter {
public:
    explicit GrabbingPrompter(const QString& dir) : dir_(dir) { ui::setPrompter(this); }
    ~GrabbingPrompter() override { ui::setPrompter(nullptr); }
    void message(const QString& t) override { grab(QMessageBox::NoIcon, ui::appTitle(), t, QMessageBox::Ok); }
    bool confirm(const QString& t) override {
        grab(QMessageBox::NoIcon, "确认", t, QMessageBox::Ok | QMessageBox::Cancel);
        return true;
    }
    void error(const QString& t) override { grab(QMessageBox::Critical, ui::appTitle(), t, QMessageBox::Ok); }
    void stop(const QString& t) override { grab(QMessageBox::Critical, ui::appTitle(), t, QMessageBox::Ok); }
    QString prefix;

private:
    void grab(QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons b) {
        QMessageBox box(icon, title, text, b);
        box.show();
        box.grab().save(QStringLiteral("%1/%2-%3.png").arg(dir_, prefix).arg(++n_));
    }
    QString dir_;
    int n_ = 0;
};

} // namespace testing_support
