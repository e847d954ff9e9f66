#pragma once

#include "app/deskstart.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The first start from the desk's menu, when the data folder holds no database
// and none was chosen before: a new database there, a database file from
// elsewhere, the old system's Access file converted, or a database server. The
// choice is kept for the next start; the dialog is accepted once one worked.
class TfirstStartFrm : public QDialog {
    Q_OBJECT
public:
    explicit TfirstStartFrm(const app::DeskStart& desk, QWidget* parent = nullptr);

    // After acceptance: the database to open and the folder to work in.
    const QString& database() const { return database_; }
    const QString& folder() const { return folder_; }

public slots:
    void btnNewClick();
    void btnOpenClick();
    void btnConvertClick();
    void btnServerClick();
    void btnExitClick();

private:
    // The choice worked: keep it, say so when it cannot be kept, and close.
    void finish(const app::DeskChoice& choice, const QString& folder);
    // A file chosen in a file dialog, or empty.
    QString askFile(const QString& name, const QString& title, const QString& filter);

    const app::DeskStart& desk_;
    QString database_;
    QString folder_;

    QLabel* lblIntro = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnConvert = nullptr;
    QPushButton* btnServer = nullptr;
    QLineEdit* edtUri = nullptr;
    QPushButton* btnExit = nullptr;
};

namespace app {

// Started from the menu: makes the data folder when missing and works in it
// from now on. Why it could not, or empty.
QString enterDataFolder(const DeskStart& desk);

// Started from the menu with no database named: what to open, the working
// folder changed to where it belongs. A first start asks (after saying that a
// remembered file has gone, when it has); nothing when the user left it.
std::optional<QString> menuDatabase(const DeskStart& desk);

} // namespace app
