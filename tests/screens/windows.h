#pragma once

// Every window of the program as a desk has it: how each is made, the box a
// user types into first, and what a clerk has done in it before it is looked at.
#include "app/OpLogin.h"
#include "app/about.h"
#include "app/firstStart.h"
#include "app/mainFrm.h"
#include "app/modiPass.h"
#include "history/hwll.h"
#include "masterdata/cktype.h"
#include "masterdata/dwxx.h"
#include "masterdata/hwxh.h"
#include "masterdata/jhdw.h"
#include "masterdata/jxs.h"
#include "masterdata/oper.h"
#include "outbound/ck.h"
#include "outbound/th.h"
#include "pickers/jxsSelect.h"
#include "pickers/xhSelect.h"
#include "queries/ckmx.h"
#include "queries/goodscriteria.h"
#include "queries/query.h"
#include "reports/kchz.h"
#include "screens/desk.h"
#include "stockin/rkgl.h"
#include "stocktake/pd.h"
#include "storesales/mc.h"
#include "storesales/mccx.h"
#include "storesales/querymc.h"
#include "storesales/salesquery.h"
#include "support/screen.h"
#include "support/scripted.h"
#include "support/testdb.h"
#include "ui/placement.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <vector>

namespace screens_test {

using testing_support::ScriptedModals;
using testing_support::ScriptedPrompter;
using testing_support::TestDb;

// The everyday data and what the windows need around them.
struct Desk {
    TestDb db;
    ScriptedPrompter prompts;
    ScriptedModals modals; // the main window's login, answered as admin
    data::DataSet operators{db.conn()};

    Desk() {
        screens_test::fillDesk(db.conn());
        operators.setSql("select * from operator");
        operators.setTable("operator", "op_id");
        operators.open();
    }
};

// One window of the program: its class, how it is made, and the box a user
// types into first (empty where there is none to type into).
struct Window {
    const char* name;
    std::function<std::unique_ptr<QWidget>(Desk&)> make;
    const char* firstBox;
    // What a clerk has done in the window before it is pictured.
    std::function<void(QWidget&)> work = {};
};

template <class T>
T* in(QWidget& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

// Three units issued to a dealer with a long name and a remark.
inline void issueThree(QWidget& w) {
    in<QComboBox>(w, "cmbXh")->setEditText("ThinkPad-X1C-Gen11");
    in<QComboBox>(w, "cmbKhmc")->setEditText("宁波恒达科技发展有限公司");
    in<QLineEdit>(w, "edtPjh")->setText("FP20250311-00456");
    in<QPlainTextEdit>(w, "memRemark")->setPlainText("客户自提，已核对外箱序列号与保修卡");
    for (const char* code : {"6901234567901", "6901234567902", "6901234567903"}) {
        in<QLineEdit>(w, "edtTxm")->setText(code);
        in<QPushButton>(w, "btnCk")->click();
    }
}

// Three units registered with a long remark.
inline void registerThree(QWidget& w) {
    in<QComboBox>(w, "cmbXh")->setEditText("ThinkPad-X1C-Gen11");
    in<QComboBox>(w, "dlkDwmcPL")->setCurrentIndex(0);
    in<QLineEdit>(w, "edtNum")->setText("3");
    in<QPlainTextEdit>(w, "memRemark")->setPlainText("第二批到货，外箱完好，随箱附保修卡与发票");
    in<QPushButton>(w, "btnAdd")->click();
}

// Two units brought back, a dealer's and a store's, and a third scanned.
inline void returnTwo(QWidget& w) {
    const std::pair<const char*, const char*> returns[] = {{"6901234567813", "屏幕有亮点，客户要求退货"},
                                                           {"6909876543211", "客户重复下单，未拆封退回"}};
    for (const auto& [code, reason] : returns) {
        in<QLineEdit>(w, "edtTxm")->setText(code);
        in<QPushButton>(w, "btnFind")->click();
        in<QLineEdit>(w, "edtReason")->setText(reason);
        in<QPushButton>(w, "btnTh")->click();
    }
    in<QLineEdit>(w, "edtTxm")->setText("6909876543213");
    in<QPushButton>(w, "btnFind")->click();
}

template <class W>
Window plain(const char* name, const char* firstBox) {
    return {name, [](Desk& d) { return std::make_unique<W>(d.db.conn()); }, firstBox};
}

inline const std::vector<Window>& windows() {
    static const std::vector<Window> w = {
        {"TmainFrm",
         [](Desk& d) {
             d.modals.steps.push_back([](QDialog& login) {
                 login.findChild<QLineEdit*>("edtName")->setText("admin");
                 login.findChild<QPushButton*>("btnOk")->click();
             });
             return std::make_unique<TmainFrm>(d.db.conn(), app::Openers{});
         },
         ""},
        plain<TOpLoginFrm>("TOpLoginFrm", "edtName"),
        {"TmodiPassFrm", [](Desk& d) { return std::make_unique<TmodiPassFrm>(d.operators); }, "edtOne"},
        {"TaboutFrm", [](Desk&) { return std::make_unique<TaboutFrm>(); }, ""},
        {"TrkglFrm", plain<TrkglFrm>("", "").make, "cmbXh", registerThree},
        {"TckFrm", plain<TckFrm>("", "").make, "cmbXh", issueThree},
        {"TthFrm",
         [](Desk& d) {
             return std::make_unique<TthFrm>(d.db.conn(), units::ReturnRights{true, true});
         },
         "edtTxm", returnTwo},
        plain<TmcFrm>("TmcFrm", "cmbXh"),
        plain<TquerymcFrm>("TquerymcFrm", "edttxm"),
        {"TmccxFrm",
         [](Desk& d) {
             auto w = std::make_unique<TmccxFrm>(d.db.conn());
             storesales::SalesQuery all;
             all.purchase = storesales::DayRange{QDate(2025, 1, 1), QDate(2025, 12, 31)};
             w->sqlWhere = storesales::salesCriteria(all);
             return w;
         },
         "cmbXh"},
        plain<TqueryFrm>("TqueryFrm", "cmbXh"),
        {"TckmxFrm",
         [](Desk& d) {
             auto w = std::make_unique<TckmxFrm>(d.db.conn());
             queries::GoodsQuery all;
             all.stockIn = queries::DayRange{QDate(2025, 1, 1), QDate(2025, 12, 31)};
             w->sqlWhere = queries::goodsCriteria(all);
             return w;
         },
         "DBGrid1"},
        plain<TxhSelectFrm>("TxhSelectFrm", "DBGrid1"),
        plain<TjxsSelectFrm>("TjxsSelectFrm", "DBGrid1"),
        plain<TjhdwFrm>("TjhdwFrm", "dbgJhdw"),
        plain<TcktypeFrm>("TcktypeFrm", "dbgType"),
        plain<ThwxhFrm>("ThwxhFrm", "cmbType"),
        plain<TjxsFrm>("TjxsFrm", "dbgJx"),
        plain<TOperFrm>("TOperFrm", "dbgOper"),
        plain<TdwxxFrm>("TdwxxFrm", "edtDwmc"),
        plain<TpdFrm>("TpdFrm", "cmbType"),
        {"ThwllFrm",
         [](Desk& d) {
             auto w = std::make_unique<ThwllFrm>(d.db.conn());
             w->showUnit(1);
             return w;
         },
         "edtTxm"},
        plain<TkchzFrm>("TkchzFrm", "dtpStart"),
        // The first start from the menu: its choices are buttons, the first one focused.
        // Nothing is pressed here, so nothing is made in the user's folders it names.
        {"TfirstStartFrm",
         [](Desk&) {
             static const app::DeskStart desk("/home/wangli/.local/share/velmora",
                                              "/home/wangli/.config/velmora/velmora.conf");
             return std::make_unique<TfirstStartFrm>(desk);
         },
         ""},
    };
    return w;
}

} // namespace screens_test
