// The printed papers: each PDF and its pages as 100 dpi pictures.
#include "data/session.h"
#include "print/list.h"
#include "print/pdf.h"
#include "print/preview.h"
#include "print/slips.h"
#include "queries/ckmx.h"
#include "queries/goodscriteria.h"
#include "shots.h"
#include "support/goods.h"
#include "support/screen.h"
#include "ui/datagrid.h"

#include <QDir>
#include <QFileInfo>

using namespace testing_support;

namespace {

void company(db::Connection& c) {
    c.exec("insert into dwxx (dwmc, address, tel) values ('杭州维摩拉电子有限公司', '杭州市西湖区文三路 398 号', "
           "'0571-88776655')");
    c.exec("insert into jxs (mc, tel, addr, dq, type) values ('杭州华联电脑', '0571-86012345', "
           "'杭州市拱墅区湖墅南路 88 号华联大厦 5 楼', '杭州', 'jx')");
    c.exec("insert into hwxh (xh, type_name, mc) values ('TP-E14', '笔记本', 'ThinkPad E14 笔记本电脑'), "
           "('HP-800G9', '台式机', '惠普 EliteDesk 800 G9 商用台式机'), ('DELL-P2422H', '显示器', '戴尔 23.8 "
           "英寸显示器')");
}

void issue(db::Connection& c, int units) {
    const char* models[] = {"TP-E14", "HP-800G9", "DELL-P2422H"};
    const char* remarks[] = {"", "随机附送无线鼠标、电脑包，客户要求周六上午九点前送到并上门安装调试", "含 HDMI 线"};
    for (int i = 0; i < units; ++i) {
        const qint64 id = addUnit(c, models[i % 3], remarks[i % 3], "出", QString("PF3KX%1A").arg(1200 + i * 7));
        c.exec("update hwgl set pjh = 'CK20240601-007', khmc = '杭州华联电脑', ckrq = ? where hwid = ?",
               {QDate(2024, 6, 1 + i % 2), id});
    }
}

void shoot(const QString& pdf, const QString& name) {
    const QString dir = shots::folder();
    QFile::remove(dir + "/" + name + ".pdf");
    QFile::copy(pdf, dir + "/" + name + ".pdf");
    run("pdftoppm", {"-r", "100", "-png", pdf, dir + "/" + name});
}

} // namespace

TEST(PrintShots, EverySlipOnEachPaperAndAList) {
    NEED_TOOLS("pdftoppm");
    TestDb db;
    ScriptedPrompter prompts;
    PdfPrinting printing;
    company(db.conn());
    issue(db.conn(), 14);
    data::session::setOperator("zs01", "张三");
    auto& c = db.conn();
    c.exec("insert into mcxs (gjrq, xsdd, khxm, tel, khaddress, cxrj, cxp, shrq, cxy, czxt, gcs, bz, finish, ts) "
           "values ('2024-06-08 00:00:00', '国美文三路店', '王丽', '13967112233', '杭州市西湖区学院路 77 号', "
           "'金山毒霸', '无线鼠标', '2024-06-09 00:00:00', '李娜', 'Windows 11 家庭版', '赵工', '周六上午送货', "
           "'否', 2)");
    c.exec("update hwgl set mcid = 1 where hwid in (1, 2)");
    for (const auto paper : {print::Paper::A4, print::Paper::Continuous}) {
        const QString suffix = paper == print::Paper::A4 ? "a4" : "241x140";
        print::keepPaper("bill", paper);
        print::keepPaper("sale", paper);
        print::printDeliveryNote(c, 1, nullptr);
        shoot(printing.last(), "print-bill-" + suffix);
        print::printSaleSlip(c, 1, nullptr);
        shoot(printing.last(), "print-sale-" + suffix);
    }
    issue(c, 60);
    print::keepPaper("list", print::Paper::A4);
    TckmxFrm w(c);
    queries::GoodsQuery q;
    q.stockIn = queries::DayRange{QDate(2024, 3, 1), QDate(2024, 3, 1)};
    w.sqlWhere = queries::goodsCriteria(q);
    w.show();
    QApplication::processEvents();
    print::printList(*w.findChild<ui::DataGrid*>("DBGrid1"), w.windowTitle(), nullptr);
    shoot(printing.last(), "print-list-a4");

    // The preview itself, on the continuous form.
    ScriptedModals modals;
    modals.steps.push_back([](QDialog& d) {
        d.resize(1366, 740);
        QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(shots::folder() + "/print-preview.png"));
        d.reject();
    });
    print::keepPaper("bill", print::Paper::Continuous);
    print::PreviewPrinting().run(print::deliveryNoteJob(print::readDeliveryNote(c, 1)), nullptr);
}
