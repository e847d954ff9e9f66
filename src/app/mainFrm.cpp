/*
 * The main window paints a background picture, builds its menu bar from the two command tables,
 * and sends each action, by its object name, to the opener the injected map holds for it.
 * firstShow defers FormShow so that the login dialog runs over the visible window. A login that is
 * not both accepted and logged in closes the window; otherwise applyRights enables each command by
 * the operator's right columns. A fuchsia exit button floats over the picture and is placed again
 * in the bottom-right corner on every resize.
 */
#include "app/mainFrm.h"

#include "app/OpLogin.h"
#include "app/about.h"
#include "core/codes.h"
#include "core/commands.h"
#include "ui/forms.h"
#include "ui/guard.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

// The pictures are compiled into a static library: register them before use.
static void loadAssets() { Q_INIT_RESOURCE(assets); }

namespace {

// The picture that fills the window below the menu, stretched with it.
class Background : public QWidget {
public:
    explicit Background(QWidget* parent) : QWidget(parent), picture_(QStringLiteral(":/assets/main.jpg")) {
        setObjectName(QStringLiteral("Image1"));
    }

protected:
    // When the resource cannot be loaded the image is null and a solid colour is used instead;
    // drawImage into rect() stretches the picture to the widget's size without keeping its aspect
    // ratio.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (picture_.isNull())
            p.fillRect(rect(), QColor(40, 90, 140));
        else
            p.drawImage(rect(), picture_);
    }

private:
    QImage picture_;
};

} // namespace

TmainFrm::TmainFrm(db::Connection& conn, app::Openers openers, QWidget* parent)
    : ui::MainWindow(parent), conn_(conn), openers_(std::move(openers)) {
    // The resources must be registered before Background's constructor loads its picture, so this
    // call precedes setCentralWidget.
    loadAssets();
    setObjectName(QStringLiteral("TmainFrm"));
    setWindowTitle(QStringLiteral("Velmora"));
    setCentralWidget(new Background(this));
    buildMenu();

    // The button is a child of the central widget, so it is drawn over the picture; its position
    // is set only in resizeEvent, which checks exit_ because a resize can be handled before this
    // point.
    exit_ = new QToolButton(centralWidget());
    exit_->setObjectName(QStringLiteral("SpeedButton3"));
    exit_->setText(QStringLiteral("退出"));
    exit_->setAutoRaise(true);
    exit_->setCursor(Qt::PointingHandCursor);
    exit_->setStyleSheet(QStringLiteral("QToolButton { color: fuchsia; font-size: 16px;"
                                        " border: none; background: transparent; padding: 4px 10px; }"
                                        "QToolButton:hover { background: rgba(255,255,255,60); }"));
    ui::pressOnEnter(exit_);
    connect(exit_, &QToolButton::clicked, this, &TmainFrm::SpeedButton3Click);

    resize(900, 600);
    // Centres the window on the primary screen's available area; without a primary screen it keeps
    // its default position.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

TmainFrm::~TmainFrm() = default;

void TmainFrm::buildMenu() {
    QMenuBar* bar = menuBar();
    // The commands in menu order: one on the bar itself, the others in the menu they name.
    QMenu* menu = nullptr;
    for (const core::Command& c : core::commands()) {
        QAction* a = nullptr;
        // An empty menu string puts the action straight on the bar. A new menu is made whenever
        // the menu name differs from the previous command's, so each menu's rows must be
        // consecutive: N2, N2, N3 gives two menus, while N2, N3, N2 would give two menus named N2.
        if (!*c.menu) {
            a = bar->addAction(c.text());
        } else {
            if (!menu || menu->objectName() != QLatin1String(c.menu)) {
                menu = bar->addMenu(QString::fromUtf8(c.menuText));
                menu->setObjectName(QString::fromLatin1(c.menu));
            }
            a = menu->addAction(c.text());
        }
        a->setObjectName(c.name());
        const QString name = c.name();
        connect(a, &QAction::triggered, this, [this, name] { open(name); });
    }
    for (const core::Command& c : core::moreCommands()) {
        // The extra commands go into menus the first loop already made, found by object name; nTh,
        // for example, lands in N2 after 卖场销售.
        QAction* a = bar->findChild<QMenu*>(QString::fromLatin1(c.menu))->addAction(c.text());
        a->setObjectName(c.name());
        const QString name = c.name();
        connect(a, &QAction::triggered, this, [this, name] { open(name); });
    }

    // Quit and About are added last, so they end the bar; they are in neither table, so
    // applyRights never disables them.
    QAction* quit = bar->addAction(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("N5"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QAction* about = bar->addAction(QStringLiteral("关于..."));
    about->setObjectName(QStringLiteral("N1"));
    connect(about, &QAction::triggered, this, &TmainFrm::N1Click);
}

// Searches all descendants by object name, menu actions included, and returns the first match or
// null.
QAction* TmainFrm::action(const QString& name) const { return findChild<QAction*>(name); }

void TmainFrm::open(const QString& item) {
    const auto it = openers_.constFind(item);
    // The action stays in the menu and may be enabled, but choosing it does nothing.
    if (it == openers_.constEnd())
        return; // not built yet
    ui::guard([&] { (*it)(this); });
}

void TmainFrm::firstShow() {
    // After the window is on screen, as the login dialog belongs in front of it.
    QTimer::singleShot(0, this, &TmainFrm::FormShow);
}

void TmainFrm::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (exit_) {
        exit_->adjustSize();
        const QWidget* c = centralWidget();
        // adjustSize first, so the size fits the text; the button keeps 24 px from the right edge
        // and 20 px from the bottom. For example, a central width of 900 and a button width of 60
        // give x = 816.
        exit_->move(c->width() - exit_->width() - 24, c->height() - exit_->height() - 20);
    }
}

void TmainFrm::FormShow() {
    // Made once and kept as a child, so its operator row stays readable through loginDialog()
    // after the dialog closes.
    if (!login_)
        login_ = new TOpLoginFrm(conn_, this);
    bool confirmed = false;
    // confirmed stays false unless the lambda completes its assignment, so any failure in the
    // login closes the window too.
    ui::guard([&] { confirmed = ui::runModal(*login_) == QDialog::Accepted && login_->isLoggedIn(); });
    if (!confirmed) {
        close();
        return;
    }
    applyRights();
}

void TmainFrm::applyRights() {
    // An action is enabled when its own column grants the right, or when it has a second column
    // that does; nTh, for example, is enabled by either jxsck or mcxs. Names with no action are
    // skipped.
    for (const auto* list : {&core::commands(), &core::moreCommands()}) {
        for (const core::Command& c : *list) {
            if (QAction* a = action(c.name()))
                a->setEnabled(core::codes::grants(login_->operatorField(c.field())) ||
                              (*c.orColumn && core::codes::grants(login_->operatorField(c.orField()))));
        }
    }
}

void TmainFrm::N1Click() {
    TaboutFrm about(this);
    ui::runModal(about);
}

void TmainFrm::SpeedButton3Click() { close(); }
