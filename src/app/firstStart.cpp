/*
 * Builds the first-start dialog and the two steps a start from the menu takes before its database
 * opens. Each choice button tries its choice: it makes, opens, converts into or connects to a
 * database. Only when that works does it call finish(), which remembers the choice through
 * DeskStart, keeps the database and working folder, and accepts the dialog. Any failure shows a
 * message and leaves the dialog open for another try. main calls enterDataFolder() first;
 * menuDatabase() then runs the dialog when the plan asks for it and changes the working folder.
 */
#include "app/firstStart.h"

#include "app/accessconvert.h"
#include "core/schema.h"
#include "db/postgres.h"
#include "files/access.h"
#include "files/accessimport.h"
#include "files/schema.h"
#include "ui/forms.h"
#include "ui/prompter.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// The grey line beside a choice that says what it does.
QLabel* explanation(const QString& text, QWidget* parent) {
    // Returned unowned by any layout; the caller adds it to a grid.
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    // Between the text's colour and the window's: quieter than the choices, still easy to read.
    QPalette p = l->palette();
    // The new colour is two parts text to one part window: black on white gives (0*2+255)/3 = 85
    // in each channel.
    const QColor ink = p.color(QPalette::WindowText);
    const QColor paper = p.color(QPalette::Window);
    p.setColor(QPalette::WindowText, QColor((ink.red() * 2 + paper.red()) / 3, (ink.green() * 2 + paper.green()) / 3,
                                            (ink.blue() * 2 + paper.blue()) / 3));
    l->setPalette(p);
    return l;
}

// The wait cursor while a server is tried, however the try ends.
struct WaitCursor {
    // Set and restore come in pairs, and the destructor runs while an exception unwinds, so an
    // open that throws still brings the normal cursor back before the catch shows its message.
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// desk_ is a reference, so the DeskStart passed in must outlive the dialog, as the caller's in
// menuDatabase does.
TfirstStartFrm::TfirstStartFrm(const app::DeskStart& desk, QWidget* parent) : QDialog(parent), desk_(desk) {
    setObjectName(QStringLiteral("TfirstStartFrm"));
    setWindowTitle(QStringLiteral("第一次启动"));

    lblIntro = new QLabel(QStringLiteral("欢迎使用 Velmora。\n数据文件夹 %1 中还没有数据库，请选择要用的数据库：")
                              .arg(native(desk.dataFolder())),
                          this);
    lblIntro->setObjectName(QStringLiteral("lblIntro"));
    lblIntro->setWordWrap(true);
    // Selectable so the data folder's path can be copied.
    lblIntro->setTextInteractionFlags(Qt::TextSelectableByMouse);

    btnNew = ui::button(QStringLiteral("新建数据库(&N)"), QStringLiteral("btnNew"), this);
    btnOpen = ui::button(QStringLiteral("打开已有的数据库文件(&O)..."), QStringLiteral("btnOpen"), this);
    btnConvert = ui::button(QStringLiteral("转换旧系统的 Access 文件(&C)..."), QStringLiteral("btnConvert"), this);
    btnServer = ui::button(QStringLiteral("连接数据库服务器(&S)"), QStringLiteral("btnServer"), this);
    btnExit = ui::closeButton(QStringLiteral("退出(&E)"), QStringLiteral("btnExit"), this);
    edtUri = new QLineEdit(this);
    edtUri->setObjectName(QStringLiteral("edtUri"));
    edtUri->setPlaceholderText(QStringLiteral("postgresql://desk1@server/velmora"));
    edtUri->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhUrlCharactersOnly);
    ui::returnPresses(edtUri, btnServer);

    auto* choices = new QGridLayout;
    choices->setHorizontalSpacing(14);
    choices->setVerticalSpacing(10);
    // Only the explanation column takes spare width; the buttons keep theirs.
    choices->setColumnStretch(1, 1);
    const auto row = [&](int r, QPushButton* b, QWidget* beside) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Each button gets 24 pixels beyond its own hint, and Expanding lets the column's buttons
        // share one width.
        b->setMinimumWidth(b->sizeHint().width() + 24);
        choices->addWidget(b, r, 0);
        choices->addWidget(beside, r, 1);
    };
    row(0, btnNew, explanation(QStringLiteral("在数据文件夹中新建一个空的数据库 ck.mdb。"), this));
    row(1, btnOpen,
        explanation(QStringLiteral("例如从别的电脑拷来的 ck.mdb；以后每天的自动备份放在它旁边的 backup 文件夹中。"),
                    this));
    row(2, btnConvert,
        explanation(QStringLiteral("旧系统的 ck.mdb 只读取、不改动，留在原处；转换成的新数据库放在数据文件夹中。"),
                    this));
    // The server row has the URI box where the other rows have an explanation, and its explanation
    // goes below, in row 4 of the same column.
    row(3, btnServer, edtUri);
    auto* serverNote = explanation(
        QStringLiteral("多台电脑共用 PostgreSQL 服务器上的一个数据库时用；密码不写在这里，写在 ~/.pgpass 中。"), this);
    choices->addWidget(serverNote, 4, 1);
    // The box has no label beside it, so its accessible name says what it asks for.
    edtUri->setAccessibleName(QStringLiteral("数据库服务器的连接 URI"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(16);
    layout->addWidget(lblIntro);
    layout->addLayout(choices);
    layout->addStretch();
    layout->addLayout(buttons);
    ui::sizeWithinScreen(this, 820, 300);

    connect(btnNew, &QPushButton::clicked, this, &TfirstStartFrm::btnNewClick);
    connect(btnOpen, &QPushButton::clicked, this, &TfirstStartFrm::btnOpenClick);
    connect(btnConvert, &QPushButton::clicked, this, &TfirstStartFrm::btnConvertClick);
    connect(btnServer, &QPushButton::clicked, this, &TfirstStartFrm::btnServerClick);
    connect(btnExit, &QPushButton::clicked, this, &TfirstStartFrm::btnExitClick);
    btnNew->setFocus();
}

void TfirstStartFrm::btnNewClick() {
    // The new file always goes into the data folder, under the schema's file name.
    const QString file = desk_.newDatabase();
    try {
        files::schema::createDatabase(file);
    } catch (const db::Error& e) {
        ui::prompter().message(QStringLiteral("没有新建数据库：%1").arg(e.text()));
        return;
    }
    ui::prompter().message(QStringLiteral("已在数据文件夹 %1 中新建数据库 %2。\n\n"
                                          "第一次登录请用操作员 admin、密码 qezmu，并马上按登录窗口的“修改密码”"
                                          "改掉这个密码。admin 先只能维护操作员：在“代码维护 › 操作员”中给操作员"
                                          "授权，重新启动后即可使用相应的功能。")
                               .arg(native(desk_.dataFolder()), QFileInfo(file).fileName()));
    // The file lies in the data folder, so that folder is also its working folder.
    finish(app::DeskChoice::file(file), desk_.dataFolder());
}

void TfirstStartFrm::btnOpenClick() {
    const QString file = askFile(QStringLiteral("dlgOpenDatabase"), QStringLiteral("打开已有的数据库文件"),
                                 QStringLiteral("数据库文件 (*.mdb)"));
    if (file.isEmpty())
        return;
    // An old Access file is sent to the convert choice instead of being opened.
    if (files::access::isAccessFile(file)) {
        ui::prompter().message(
            QStringLiteral("%1 是旧系统的 Access 数据库文件，请用“转换旧系统的 Access 文件”把它转换为新的数据库。")
                .arg(native(file)));
        return;
    }
    try {
        // This open is only a trial: its connection is not kept, and TdmCk opens the file again
        // from database().
        files::schema::openDatabase(file);
    } catch (const db::Error& e) {
        ui::prompter().message(QStringLiteral("不能打开 %1：\n%2").arg(native(file), e.text()));
        return;
    }
    // Worked in its own folder, so that its daily copies lie beside it.
    finish(app::DeskChoice::file(file), QFileInfo(file).absolutePath());
}

void TfirstStartFrm::btnConvertClick() {
    const QString old = askFile(QStringLiteral("dlgAccessFile"), QStringLiteral("转换旧系统的 Access 文件"),
                                QStringLiteral("Access 数据库文件 (*.mdb)"));
    if (old.isEmpty())
        return;
    const QString name = QFileInfo(old).fileName();
    // The file's kind is checked before the target, so a wrong file is named first.
    if (!files::access::isAccessFile(old)) {
        ui::prompter().message(QStringLiteral("%1 不是旧系统的 Access 数据库文件。").arg(native(old)));
        return;
    }
    const QString target = desk_.newDatabase();
    // An existing database in the data folder is never overwritten; the conversion stops first.
    if (QFileInfo::exists(target)) {
        ui::prompter().message(QStringLiteral("数据文件夹中已经有 %1，不会覆盖它，没有转换。").arg(native(target)));
        return;
    }
    QString summary;
    try {
        summary = app::importShowingProgress(old, target, name);
    } catch (const files::access::Cancelled& e) {
        // A stopped conversion leaves the old file unchanged and the dialog open.
        ui::prompter().message(QStringLiteral("转换没有完成，%1 没有改动：\n%2").arg(name, e.text()));
        return;
    } catch (const db::Error& e) {
        // A damaged old file: what can be read, when the user would rather have that.
        if (!app::salvageHelps(e)) {
            ui::prompter().message(QStringLiteral("转换没有完成，%1 没有改动：\n%2").arg(name, app::whyNotImported(e)));
            return;
        }
        if (!ui::prompter().offer(QStringLiteral("转换没有完成，%1 没有改动：\n%2").arg(name, app::whyNotImported(e)) +
                                      app::salvageHint(),
                                  app::salvageButton()))
            return;
        try {
            summary = app::importShowingProgress(old, target, name, true);
        } catch (const db::Error& again) {
            ui::prompter().message(
                QStringLiteral("转换没有完成，%1 没有改动：\n%2").arg(name, app::whyNotImported(again)));
            return;
        }
    }
    ui::prompter().message(QStringLiteral("已把 %1 转换为数据文件夹中的新数据库 %2。\n旧文件没有改动，仍在原处。\n"
                                          "操作员用原来的代码和密码登录。\n\n")
                               .arg(native(old), QFileInfo(target).fileName()) +
                           summary);
    // The converted database lies in the data folder, so that is the working folder.
    finish(app::DeskChoice::file(target), desk_.dataFolder());
}

void TfirstStartFrm::btnServerClick() {
    // Spaces around a pasted URI are dropped; the trimmed text is what is checked, tried and
    // remembered.
    const QString uri = edtUri->text().trimmed();
    if (const QString problem = app::DeskStart::serverProblem(uri); !problem.isEmpty()) {
        ui::prompter().message(problem);
        // What may be kept stays in the box, ready once the password is in ~/.pgpass.
        if (db::uriFault(uri).isEmpty() && db::hasPassword(uri))
            edtUri->setText(db::withoutPassword(uri));
        edtUri->setFocus();
        return;
    }
    try {
        // Declared inside the try so the cursor is back to normal before any message shows.
        const WaitCursor waiting;
        files::schema::openDatabase(uri);
    } catch (const db::Error& e) {
        // The message names the server, not the whole URI.
        ui::prompter().message(QStringLiteral("不能使用数据库服务器 %1：\n%2").arg(db::serverName(uri), e.text()));
        edtUri->setFocus();
        return;
    }
    // A server has no folder of its own, so the data folder is the working one, as plan() gives
    // it.
    finish(app::DeskChoice::server(uri), desk_.dataFolder());
}

// Rejecting makes menuDatabase return nothing, and main then ends with exit code 0.
void TfirstStartFrm::btnExitClick() { reject(); }

void TfirstStartFrm::finish(const app::DeskChoice& choice, const QString& folder) {
    // A choice that cannot be kept is still used for this run; the next start only asks again.
    if (!desk_.remember(choice))
        ui::prompter().message(
            QStringLiteral("这次的选择没能记在 %1 中，下次从菜单启动时还会再问。").arg(native(desk_.settingsFile())));
    database_ = choice.where;
    folder_ = folder;
    accept();
}

// The object name tells the two file dialogs apart. ExistingFile mode accepts only a file that
// exists, and every browse starts in the home folder.
QString TfirstStartFrm::askFile(const QString& name, const QString& title, const QString& filter) {
    QFileDialog dialog(this, title);
    dialog.setObjectName(name);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({filter, QStringLiteral("所有文件 (*)")});
    dialog.setDirectory(QDir::homePath());
    // A cancelled dialog, or one with no selection, gives an empty path, which each caller takes
    // as doing nothing.
    if (ui::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

namespace app {

QString enterDataFolder(const DeskStart& desk) {
    // Making the folder comes first, since it cannot be entered until it exists.
    if (QString fault = desk.makeDataFolder(); !fault.isEmpty())
        return fault;
    if (!QDir::setCurrent(desk.dataFolder()))
        return QStringLiteral("不能进入数据文件夹 %1").arg(native(desk.dataFolder()));
    return {};
}

std::optional<QString> menuDatabase(const DeskStart& desk) {
    // An Open plan skips the dialog and uses the plan's database and folder as they stand.
    const DeskPlan plan = desk.plan();
    QString database = plan.database;
    QString folder = plan.folder;
    if (plan.step == DeskPlan::Step::FirstStart) {
        if (!plan.notice.isEmpty())
            ui::prompter().message(plan.notice);
        TfirstStartFrm first(desk);
        if (ui::runModal(first) != QDialog::Accepted)
            return std::nullopt;
        database = first.database();
        folder = first.folder();
    }
    // A folder that cannot be entered leaves the data folder the working one;
    // the file is opened by its whole path either way.
    QDir::setCurrent(folder);
    return database;
}

} // namespace app
