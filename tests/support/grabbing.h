/*
 * Stands in as the program's prompter for as long as it exists. For each message it builds the box
 * the program would show, displays it and saves a picture of it as dir/prefix-N.png, with N
 * counting up from 1 across all messages. Confirmations are answered yes, and offers are answered
 * with offered.
 */
#pragma once

#include "ui/prompter.h"

#include <QMessageBox>
#include <QString>

namespace testing_support {

// Shows each message as the program does and grabs it into a picture.
class GrabbingPrompter : public ui::Prompter {
public:
    explicit GrabbingPrompter(const QString& dir) : dir_(dir) { ui::setPrompter(this); }
    // The destructor sets no prompter at all rather than putting back whichever one was set
    // before.
    ~GrabbingPrompter() override { ui::setPrompter(nullptr); }
    void message(const QString& t) override { grab(QMessageBox::NoIcon, ui::appTitle(), t, QMessageBox::Ok); }
    bool confirm(const QString& t) override {
        grab(QMessageBox::NoIcon, "确认", t, QMessageBox::Ok | QMessageBox::Cancel);
        return true;
    }
    void error(const QString& t) override { grab(QMessageBox::Critical, ui::appTitle(), t, QMessageBox::Ok); }
    void stop(const QString& t) override { grab(QMessageBox::Critical, ui::appTitle(), t, QMessageBox::Ok); }
    // Grabbed with its second button; answered with `offered`.
    bool offer(const QString& t, const QString& action) override {
        QMessageBox box(QMessageBox::NoIcon, ui::appTitle(), t, QMessageBox::Ok);
        box.addButton(action, QMessageBox::AcceptRole);
        box.show();
        box.grab().save(QStringLiteral("%1/%2-%3.png").arg(dir_, prefix).arg(++n_));
        return offered;
    }
    QString prefix;
    bool offered = false;

private:
    void grab(QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons b) {
        QMessageBox box(icon, title, text, b);
        box.show();
        // For example, with dir_ "/tmp/g", prefix "sale" and two pictures already taken, the next
        // one is saved as /tmp/g/sale-3.png.
        box.grab().save(QStringLiteral("%1/%2-%3.png").arg(dir_, prefix).arg(++n_));
    }
    QString dir_;
    int n_ = 0;
};

} // namespace testing_support
