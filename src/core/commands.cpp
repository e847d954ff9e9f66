/*
 * These are static tables of the main menu's rights-gated commands. Each row gives the action's
 * object name, the menu's object name and caption, the action's caption and the operator right
 * column, with an optional second column. rights() merges the two tables into one list with each
 * right column once, built on its first call.
 */
#include "core/commands.h"

namespace core {

const std::vector<Command>& commands() {
    // nIN's empty menu fields put it on the bar itself; the rows of each menu are kept together,
    // as buildMenu opens a new menu whenever the name changes.
    static const std::vector<Command> c = {
        {"nIN", "", "", "入库", "rk"},
        {"nJxck", "N2", "出库", "经销销售", "jxsck"},
        {"nMcxs", "N2", "出库", "卖场销售", "mcxs"},
        {"nJxscx", "N3", "查询修改", "经销查询", "jxcx"},
        {"nMccx", "N3", "查询修改", "卖场查询", "mccx"},
        {"nJhdw", "N4", "代码维护", "进货单位", "jhdw"},
        {"nJxszl", "N4", "代码维护", "经销卖场", "jxszl"},
        {"nCplb", "N4", "代码维护", "产品类别", "cplb"},
        {"nCpxh", "N4", "代码维护", "产品型号", "cpxh"},
        {"nCzy", "N4", "代码维护", "操作员", "czy"},
    };
    return c;
}

const std::vector<Command>& moreCommands() {
    static const std::vector<Command> c = {
        {"nTh", "N2", "出库", "退货", "jxsck", "mcxs"},  {"nHwll", "N3", "查询修改", "货物履历", "jxcx"},
        {"nKchz", "N3", "查询修改", "库存汇总", "jxcx"}, {"nPd", "N3", "查询修改", "盘点", "pd"},
        {"nDwxx", "N4", "代码维护", "单位信息", "czy"},  {"nBackup", "N4", "代码维护", "备份数据库...", "czy"},
    };
    return c;
}

const std::vector<Command>& rights() {
    // A lambda-initialised static: the merge runs once, on the first call.
    static const std::vector<Command> r = [] {
        std::vector<Command> all = commands();
        for (const Command& c : moreCommands()) {
            bool own = true;
            // Only the column is compared, by content, and not the second column; of the later
            // commands only nPd adds a new column, pd, so the result has 11 entries.
            for (const Command& t : all)
                own = own && qstrcmp(t.column, c.column) != 0;
            if (own)
                all.push_back(c);
        }
        return all;
    }();
    return r;
}

} // namespace core
