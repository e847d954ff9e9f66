/*
 * Routes every message box through one Prompter: by default a BoxPrompter that builds a modal
 * QMessageBox over the active window. setPrompter swaps in another prompter, and runModal lets an
 * installed runner answer dialogs in place of exec.
 */
#include "ui/prompter.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

// Null when no window of the program is active; the box then has no parent.
QWidget* parentWindow() { return QApplication::activeWindow(); }

class BoxPrompter : public Prompter {
public:
    void message(const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, appTitle(), text, QMessageBox::Ok, parentWindow());
        box.exec();
    }
    bool confirm(const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("确认"), text, QMessageBox::Ok | QMessageBox::Cancel,
                        parentWindow());
        // Esc or closing the box yields Cancel, so only the OK button gives true.
        return box.exec() == QMessageBox::Ok;
    }
    void error(const QString& text) override {
        QMessageBox box(QMessageBox::Critical, appTitle(), text, QMessageBox::Ok, parentWindow());
        box.exec();
    }
    void stop(const QString& text) override {
        QMessageBox box(QMessageBox::Critical, appTitle(), text, QMessageBox::Ok, parentWindow());
        box.exec();
    }
    bool offer(const QString& text, const QString& action) override {
        QMessageBox box(QMessageBox::NoIcon, appTitle(), text, QMessageBox::Ok, parentWindow());
        // The extra button has AcceptRole, yet OK stays the default, so Enter never triggers the
        // action; the answer compares the button actually clicked.
        QPushButton* act = box.addButton(action, QMessageBox::AcceptRole);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        return box.clickedButton() == act;
    }
};

BoxPrompter boxPrompter;
// Not owned: setPrompter neither deletes the old prompter nor takes ownership of the new one.
Prompter* current = nullptr;
ModalRunner modalRunner;

} // namespace

Prompter& prompter() { return current ? *current : boxPrompter; }

void setPrompter(Prompter* p) { current = p; }

QString appTitle() { return QStringLiteral("Velmora"); }

int runModal(QDialog& dialog) {
    // An empty runner, the initial state, falls back to exec.
    if (modalRunner)
        return modalRunner(dialog);
    return dialog.exec();
}

void setModalRunner(ModalRunner runner) { modalRunner = std::move(runner); }

} // namespace ui
