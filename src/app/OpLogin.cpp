/*
 * Shows a login dialog that checks an operator code and password against the `operator` table.
 * FormShow opens the full operator list and, when it is empty, tries to store a default operator,
 * keeping the error text if that fails. btnOkClick queries the rows with the entered code and
 * takes the first one whose password matches. It then replaces a plain-text stored password with
 * its hash, records the operator in the session and accepts, leaving adoqLogin_ on that row for
 * operatorField. BitBtn1Click searches the full list to open the password change, and both buttons
 * share the attempts_ count against kTries.
 */
#include "app/OpLogin.h"

#include "app/modiPass.h"
#include "app/passwords.h"
#include "core/codes.h"
#include "core/text.h"
#include "data/session.h"
#include "ui/forms.h"
#include "ui/guard.h"
#include "ui/prompter.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

// The pictures are compiled into a static library: register them before use.
static void loadAssets() { Q_INIT_RESOURCE(assets); }

namespace {

// Shared by the login and the password change, so a wrong code and a wrong password get the same
// answer.
const QString kMismatch = QStringLiteral("用户名密码不一致，请重新输入！！");

// Codes and passwords are Latin text: no input method, no predictions.
void latinOnly(QLineEdit* edit) {
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhLatinOnly);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
}

} // namespace

TOpLoginFrm::TOpLoginFrm(db::Connection& conn, QWidget* parent)
    : ui::Dialog(parent), conn_(conn), adsOper_(conn, this), adoqLogin_(conn, this) {
    setObjectName(QStringLiteral("TOpLoginFrm"));
    setWindowTitle(QStringLiteral("登录"));
    // Must run before the load below; without it the pixmap stays null and paintEvent fills a
    // plain colour instead.
    loadAssets();
    background_.load(QStringLiteral(":/assets/login.png"));

    adsOper_.setObjectName(QStringLiteral("adsOper"));
    adsOper_.setSql(QStringLiteral("select * from operator"));
    adsOper_.setTable(QStringLiteral("operator"), QStringLiteral("op_id"));
    // adoqLogin_ gets no SQL here: btnOkClick sets it anew on each press.
    adoqLogin_.setObjectName(QStringLiteral("adoqLogin"));
    adoqLogin_.setTable(QStringLiteral("operator"), QStringLiteral("op_id"));

    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    latinOnly(edtName);
    edtPass = new QLineEdit(this);
    edtPass->setObjectName(QStringLiteral("edtPass"));
    edtPass->setEchoMode(QLineEdit::Password);
    edtPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    latinOnly(edtPass);

    btnOk = ui::button(QStringLiteral("确认"), QStringLiteral("btnOk"), this);
    // Makes Enter in either field press OK.
    btnOk->setDefault(true);
    BitBtn1 = ui::button(QStringLiteral("修改密码"), QStringLiteral("BitBtn1"), this);
    btnCancel = ui::closeButton(QStringLiteral("退出 &E."), QStringLiteral("btnCancel"), this);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(14);
    fields->addWidget(ui::greenLabel(QStringLiteral("操作员"), QStringLiteral("lblName"), edtName, this), 0, 0);
    fields->addWidget(edtName, 0, 1);
    fields->addWidget(ui::greenLabel(QStringLiteral("密码"), QStringLiteral("lblPass"), edtPass, this), 1, 0);
    fields->addWidget(edtPass, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(btnOk);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(btnCancel);

    // The fields sit in the lower part, below the picture's title.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(70, 96, 70, 22);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(400, 260);

    connect(btnOk, &QPushButton::clicked, this, &TOpLoginFrm::btnOkClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TOpLoginFrm::BitBtn1Click);
    connect(btnCancel, &QPushButton::clicked, this, &TOpLoginFrm::btnCancelClick);
}

TOpLoginFrm::~TOpLoginFrm() = default;

// Reads the current row, which btnOkClick placed on the matched operator; an unknown column or no
// login gives an empty string.
QString TOpLoginFrm::operatorField(const QString& column) const {
    if (!isLoggedIn() || adoqLogin_.fieldIndex(column) < 0)
        return {};
    return adoqLogin_.value(column).toString();
}

// closeLoginQuery clears loggedIn_, so this is true only between a successful press and the next
// close of the query.
bool TOpLoginFrm::isLoggedIn() const { return loggedIn_ && adoqLogin_.isOpen() && !adoqLogin_.isEmpty(); }

// The picture is stretched over the whole dialog, whatever its own size.
void TOpLoginFrm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_.isNull())
        p.fillRect(rect(), QColor(0x10, 0x2a, 0x4a));
    else
        p.drawPixmap(rect(), background_);
}

// Reached through firstShow. Closing the login query first drops any earlier login, and clearing
// seedFailure_ keeps an old error from being shown at the next press.
void TOpLoginFrm::FormShow() {
    ui::guard([&] {
        adsOper_.open();
        closeLoginQuery();
        seedFailure_.clear();
        // A table with any row is left as it is; only an empty one is seeded.
        if (!adsOper_.isEmpty())
            return;
        try {
            adsOper_.append();
            adsOper_.setValue(QStringLiteral("op_code"), QStringLiteral("admin"));
            adsOper_.setValue(QStringLiteral("op_name"), QStringLiteral("管理员"));
            adsOper_.setValue(QStringLiteral("czy"), core::codes::kGranted);
            // Stored already hashed, so hashPlainPassword leaves this row alone.
            adsOper_.setValue(QStringLiteral("password"), app::passwords::hash(QStringLiteral("qezmu")));
            adsOper_.post();
        } catch (const db::Error& e) {
            // Told at the login press: with no operator at all, no code and password can match.
            seedFailure_ = e.text();
            // Discards the appended row so adsOper_ stays empty, which is what btnOkClick tests
            // before it shows seedFailure_.
            adsOper_.cancel();
        }
    });
}

void TOpLoginFrm::hashPlainPassword(const QString& password) {
    const QString stored = adoqLogin_.value(QStringLiteral("password")).toString();
    // An empty stored value or one that is already a hash needs nothing; otherwise the entered
    // password, which just matched the plain text, is hashed and written back.
    if (stored.isEmpty() || app::passwords::isHash(stored))
        return;
    try {
        adoqLogin_.setValue(QStringLiteral("password"), app::passwords::hash(password));
        adoqLogin_.post();
    } catch (const db::Error& e) {
        // The login stands; the hash is stored at a later login.
        adoqLogin_.cancel();
        qWarning().noquote() << "password of" << adoqLogin_.value(QStringLiteral("op_code")).toString()
                             << "left as it was:" << e.text();
    }
}

// Scans the rows in order and looks up the field once; an empty list gives -1.
int TOpLoginFrm::firstMatch(const data::DataSet& list, const QString& password) {
    const int field = list.fieldIndex(QStringLiteral("password"));
    for (int row = 0; row < list.count(); ++row) {
        if (app::passwords::matches(password, list.value(row, field).toString()))
            return row;
    }
    return -1;
}

void TOpLoginFrm::endLogin() {
    // Closing the query first makes isLoggedIn false after the reject.
    closeLoginQuery();
    reject();
}

void TOpLoginFrm::btnOkClick() {
    ui::guard([&] {
        // The press after three tries ends the login, without looking at the boxes.
        if (++attempts_ > kTries) {
            endLogin();
            return;
        }
        const QString code = core::trimmed(edtName->text());
        const QString password = core::trimmed(edtPass->text());

        // Rows with this code (letter case ignored by the column), in the order
        // the database returns them; the first whose password matches logs in.
        closeLoginQuery();
        // The code is bound as a parameter, not pasted into the SQL.
        adoqLogin_.setSql(QStringLiteral("select * from operator where op_code = ?"), {code});
        adoqLogin_.open();
        const int row = firstMatch(adoqLogin_, password);
        if (row < 0) {
            closeLoginQuery();
            // The seeding error is shown only while the table is still empty; otherwise a mismatch
            // is the only explanation.
            if (!seedFailure_.isEmpty() && adsOper_.isEmpty())
                ui::prompter().message(
                    QStringLiteral("操作员表是空的，默认操作员 admin 无法建立：%1").arg(seedFailure_));
            else
                ui::prompter().message(kMismatch);
            return;
        }
        // Moves the query to the matched row, which hashPlainPassword, the session and
        // operatorField then read.
        adoqLogin_.setCurrentRow(row);
        hashPlainPassword(password);
        // Set after hashing, so a failed hash write does not stop the login.
        loggedIn_ = true;
        // Who works at this desk from now on, as every change of a unit records it.
        data::session::setOperator(adoqLogin_.value(QStringLiteral("op_code")).toString(),
                                   adoqLogin_.value(QStringLiteral("op_name")).toString());
        accept();
    });
}

void TOpLoginFrm::BitBtn1Click() {
    ui::guard([&] {
        // One limit with the login's: after three wrong tries the password
        // change takes no further guess either.
        if (attempts_ >= kTries) {
            ++attempts_;
            endLogin();
            return;
        }
        const QString code = core::trimmed(edtName->text());
        // An empty code is refused without counting as a try.
        if (code.isEmpty()) {
            ui::prompter().message(QStringLiteral("请输入用户代码！"));
            return;
        }
        const QString password = core::trimmed(edtPass->text());
        if (!adsOper_.isOpen())
            adsOper_.open();
        adsOper_.checkBrowseMode();

        const int codeField = adsOper_.fieldIndex(QStringLiteral("op_code"));
        const int passField = adsOper_.fieldIndex(QStringLiteral("password"));
        int found = -1;
        for (int row = 0; row < adsOper_.count() && found < 0; ++row) {
            // The code compares without letter case, like the column's own lookup in btnOkClick.
            if (adsOper_.value(row, codeField).toString().compare(code, Qt::CaseInsensitive) == 0 &&
                app::passwords::matches(password, adsOper_.value(row, passField).toString()))
                found = row;
        }
        if (found < 0) {
            ++attempts_;
            ui::prompter().message(kMismatch);
            closeLoginQuery();
            return;
        }
        // TmodiPassFrm works on adsOper_, positioned here on the matched operator.
        adsOper_.setCurrentRow(found);
        edtPass->clear();
        TmodiPassFrm change(adsOper_, this);
        ui::runModal(change);
    });
}

void TOpLoginFrm::btnCancelClick() { reject(); }

void TOpLoginFrm::closeLoginQuery() {
    adoqLogin_.close();
    loggedIn_ = false;
}
