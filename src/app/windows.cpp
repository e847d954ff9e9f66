// Which window each menu item opens. Each window folder adds its entries here.
#include "app/OpLogin.h"
#include "app/copies.h"
#include "app/mainFrm.h"
#include "app/openers.h"
#include "core/codes.h"
#include "history/hwll.h"
#include "masterdata/cktype.h"
#include "masterdata/dwxx.h"
#include "masterdata/hwxh.h"
#include "masterdata/jhdw.h"
#include "masterdata/jxs.h"
#include "masterdata/oper.h"
#include "outbound/ck.h"
#include "outbound/th.h"
#include "queries/query.h"
#include "reports/kchz.h"
#include "stockin/rkgl.h"
#include "stocktake/pd.h"
#include "storesales/mc.h"
#include "storesales/querymc.h"
#include "ui/prompter.h"

namespace app {

namespace {

// A modal window made on the shared connection, discarded when it closes.
template <class W>
Opener modal(db::Connection& conn) {
    return [&conn](QWidget* parent) {
        W w(conn, parent);
        ui::runModal(w);
    };
}

// A modeless window: each choice makes a new one, discarded when it closes.
template <class W>
Opener modeless(db::Connection& conn) {
    return [&conn](QWidget* parent) {
        auto* w = new W(conn, parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    };
}

// The returns window, told which units the operator may take back by the
// rights read at the login (as the menu is).
Opener returnsWindow(db::Connection& conn) {
    return [&conn](QWidget* parent) {
        units::ReturnRights rights;
        if (const auto* main = qobject_cast<TmainFrm*>(parent); main && main->loginDialog()) {
            const TOpLoginFrm& login = *main->loginDialog();
            rights = {core::codes::grants(login.operatorField(QStringLiteral("jxsck"))),
                      core::codes::grants(login.operatorField(QStringLiteral("mcxs")))};
        }
        TthFrm w(conn, rights, parent);
        ui::runModal(w);
    };
}

} // namespace

Openers windowOpeners(db::Connection& conn) {
    return {
        {QStringLiteral("nIN"), modal<TrkglFrm>(conn)},      {QStringLiteral("nJxck"), modal<TckFrm>(conn)},
        {QStringLiteral("nJhdw"), modal<TjhdwFrm>(conn)},    {QStringLiteral("nCplb"), modal<TcktypeFrm>(conn)},
        {QStringLiteral("nCpxh"), modal<ThwxhFrm>(conn)},    {QStringLiteral("nJxszl"), modal<TjxsFrm>(conn)},
        {QStringLiteral("nCzy"), modal<TOperFrm>(conn)},     {QStringLiteral("nJxscx"), modeless<TqueryFrm>(conn)},
        {QStringLiteral("nMcxs"), modal<TmcFrm>(conn)},      {QStringLiteral("nMccx"), modeless<TquerymcFrm>(conn)},
        {QStringLiteral("nHwll"), modeless<ThwllFrm>(conn)}, {QStringLiteral("nKchz"), modeless<TkchzFrm>(conn)},
        {QStringLiteral("nDwxx"), modal<TdwxxFrm>(conn)},    {QStringLiteral("nBackup"), backupCommand(conn)},
        {QStringLiteral("nTh"), returnsWindow(conn)},        {QStringLiteral("nPd"), modeless<TpdFrm>(conn)},
    };
}

} // namespace app
